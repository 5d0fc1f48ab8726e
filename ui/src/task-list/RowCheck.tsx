// A task row's check box: round, in the colour of the priority level, half filled while in
// progress, with a cross when cancelled and a check when done; a pop when just completed.
import { motion } from 'motion/react';
import { Check, X } from 'lucide-react';
import type { TaskStatus } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { priorityLevel, priorityTextClass } from '@/lib/priority';

export interface RowCheckProps {
  status: TaskStatus;
  completed: boolean;
  priority: number;
  disabled: boolean;
  justCompleted: boolean;
  onToggle(): void;
}

export function RowCheck({ status, completed, priority, disabled, justCompleted, onToggle }: RowCheckProps) {
  const level = priorityLevel(priority);
  return (
    <motion.button
      type="button"
      tabIndex={-1}
      role="checkbox"
      aria-checked={completed}
      aria-label={completed ? 'Mark as not done' : 'Mark as done'}
      disabled={disabled}
      data-slot="row-check"
      data-status={status}
      onClick={(event) => {
        event.stopPropagation();
        onToggle();
      }}
      animate={justCompleted ? { scale: [1, 1.25, 1] } : { scale: 1 }}
      transition={{ duration: 0.3 }}
      className={cn(
        'relative grid size-[18px] shrink-0 place-items-center overflow-hidden rounded-full border-[1.5px] border-current',
        'outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:cursor-not-allowed disabled:opacity-50',
        level === 'none' ? 'text-muted-foreground' : priorityTextClass[level],
      )}
    >
      {status === 'in-process' && !completed && <span aria-hidden className="absolute inset-y-0 left-0 w-1/2 bg-current opacity-60" />}
      {status === 'completed' && (
        <span aria-hidden className="absolute inset-0 grid place-items-center bg-current">
          <Check className="size-3 text-background" strokeWidth={3} />
        </span>
      )}
      {status === 'cancelled' && <X aria-hidden className="size-3" strokeWidth={3} />}
    </motion.button>
  );
}
