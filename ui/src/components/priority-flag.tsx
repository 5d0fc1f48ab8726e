// The flag that marks a task's priority level in rows, badges and the detail pane.
import { Flag } from 'lucide-react';
import { cn } from '@/lib/cn';
import { priorityLevel, priorityTextClass } from '@/lib/priority';

export function PriorityFlag({ priority, className }: { priority: number | null | undefined; className?: string }) {
  const level = priorityLevel(priority);
  if (level === 'none') return null;
  return (
    <Flag
      data-slot="priority-flag"
      role="img"
      aria-label={`${level} priority`}
      aria-hidden={false}
      fill="currentColor"
      className={cn('size-3.5 shrink-0', priorityTextClass[level], className)}
    />
  );
}
