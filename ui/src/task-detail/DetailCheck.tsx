// The completion check box of the pane and of its subtasks: round, in the priority level's colour,
// filled muted for a cancelled task.
import { Check, X } from 'lucide-react';
import type { Task } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { priorityLevel, priorityTextClass } from '@/lib/priority';
import { uiStore } from '@/store/ui-store';

export function DetailCheck({ task, disabled, label }: { task: Task; disabled: boolean; label: string }) {
  const level = priorityLevel(task.priority);
  const cancelled = task.status === 'cancelled';
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={task.completed}
      aria-label={label}
      disabled={disabled}
      onClick={() => void uiStore.getState().toggleComplete(task.id)}
      className={cn(
        'mt-1 grid size-[18px] shrink-0 place-items-center overflow-hidden rounded-full border-[1.5px] border-current',
        'outline-none focus-visible:ring-[3px] focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50',
        cancelled || level === 'none' ? 'text-muted-foreground' : priorityTextClass[level],
      )}
    >
      {task.status === 'completed' && (
        <span aria-hidden className="grid size-full place-items-center bg-current">
          <Check className="size-3 text-background" strokeWidth={3} />
        </span>
      )}
      {cancelled && (
        <span aria-hidden className="grid size-full place-items-center bg-current">
          <X className="size-3 text-background" strokeWidth={3} />
        </span>
      )}
    </button>
  );
}
