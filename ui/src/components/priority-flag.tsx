// The flag that marks a task's priority level in rows, badges and the detail pane.
import * as flagIcon from 'lucide-react/icons/flag';
import { cn } from '@/lib/cn';
import { priorityLevel, priorityTextClass } from '@/lib/priority';
import { PathIcon, iconShape } from './path-icon';

const FLAG = iconShape(flagIcon, { filled: true });

export function PriorityFlag({ priority, className }: { priority: number | null | undefined; className?: string }) {
  const level = priorityLevel(priority);
  if (level === 'none') return null;
  return (
    <PathIcon
      icon={FLAG}
      data-slot="priority-flag"
      role="img"
      aria-label={`${level} priority`}
      className={className ? cn('size-3.5', priorityTextClass[level], className) : `size-3.5 ${priorityTextClass[level]}`}
    />
  );
}
