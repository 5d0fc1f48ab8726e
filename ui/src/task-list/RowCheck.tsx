// A task row's check box: round, in the colour of the priority level, half filled while in
// progress, with a cross when cancelled and a check when done; a pop when just completed.
import { useEffect, useRef } from 'react';
import { Check, X } from 'lucide-react';
import type { TaskStatus } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { priorityLevel, priorityTextClass } from '@/lib/priority';
import { matchesNow } from '@/lib/use-media-query';
import { REDUCED_MOTION_QUERY } from '@/theme/theme-store';

const POP_MS = 300;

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
  const button = useRef<HTMLButtonElement>(null);
  // The pop, on the element itself: a check box in every row stays a plain, cheap element.
  useEffect(() => {
    const node = button.current;
    if (!justCompleted || !node || typeof node.animate !== 'function' || matchesNow(REDUCED_MOTION_QUERY)) return;
    const pop = node.animate([{ transform: 'scale(1)' }, { transform: 'scale(1.25)' }, { transform: 'scale(1)' }], {
      duration: POP_MS,
      easing: 'ease-in-out',
    });
    return () => pop.cancel();
  }, [justCompleted]);
  return (
    <button
      ref={button}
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
    </button>
  );
}
