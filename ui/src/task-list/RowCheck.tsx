// A task row's check box: round, in the colour of the priority level, half filled while in
// progress, with a cross when cancelled and a check when done; a pop when just completed.
import { useEffect, useRef, type MouseEvent, type RefObject } from 'react';
import * as checkIcon from 'lucide-react/icons/check';
import * as xIcon from 'lucide-react/icons/x';
import { iconShape } from '@/components/path-icon';
import { type IconTone, iconImage } from '@/components/icon-images';
import { ImageIcon } from '@/components/image-icon';
import type { TaskStatus } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { type PriorityLevel, priorityLevel, priorityTextClass } from '@/lib/priority';
import { matchesNow } from '@/lib/use-media-query';
import { REDUCED_MOTION_QUERY } from '@/theme/theme-store';

const POP_MS = 300;
// The check in the page's background colour (on the filled box), the cross in the box's colour.
const CHECK = iconImage(iconShape(checkIcon, { strokeWidth: 3 }), 'background');
const CROSS_SHAPE = iconShape(xIcon, { strokeWidth: 3 });
const crossTone: Record<PriorityLevel, IconTone> = {
  high: 'priority-high',
  medium: 'priority-medium',
  low: 'priority-low',
  none: 'muted-foreground',
};
const CROSSES = Object.fromEntries(Object.entries(crossTone).map(([level, tone]) => [level, iconImage(CROSS_SHAPE, tone)])) as Record<PriorityLevel, string>;

export interface RowCheckProps {
  status: TaskStatus;
  completed: boolean;
  priority: number;
  disabled: boolean;
  justCompleted: boolean;
  /** Classes that place the box (a margin in a row). */
  className?: string;
  /**
   * Drawn for the pointer alone, hidden from assistive technology: inside a list box's option,
   * whose state (checked) the option itself carries and whose keys (Space) complete the task.
   */
  pointerOnly?: boolean;
  onToggle(): void;
}

export function RowCheck({ status, completed, priority, disabled, justCompleted, className, pointerOnly = false, onToggle }: RowCheckProps) {
  const level = priorityLevel(priority);
  const button = useRef<HTMLElement>(null);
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
  const half = status === 'in-process' && !completed;
  // In a row, the box's own class (task-row.css) and its tone; elsewhere, utilities.
  const classes = pointerOnly
    ? `row-check ${priorityTextClass[level]}${half ? ' row-check-half' : ''}${className ? ` ${className}` : ''}`
    : cn(
        'grid size-[18px] shrink-0 place-items-center rounded-full border-[1.5px] border-current bg-clip-padding',
        'outline-none focus-visible:ring-[3px] focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50',
        'data-[disabled]:cursor-not-allowed data-[disabled]:opacity-50',
        priorityTextClass[level],
        status === 'completed' && 'bg-current',
        // In progress: the left half filled at 60 %.
        half && 'bg-[linear-gradient(to_right,color-mix(in_srgb,currentColor_60%,transparent)_50%,transparent_50%)]',
        className,
      );
  const marks = (
    <>
      {status === 'completed' && <ImageIcon image={CHECK} className="size-3" />}
      {status === 'cancelled' && <ImageIcon image={CROSSES[level]} className="size-3" />}
    </>
  );
  const toggle = (event: MouseEvent) => {
    event.stopPropagation();
    if (!disabled) onToggle();
  };
  // The fills are the box's own background (no positioned or clipping child): a box in every
  // row stays one plain element to lay out and paint.
  if (pointerOnly) {
    return (
      <span
        ref={button as RefObject<HTMLSpanElement>}
        aria-hidden
        data-slot="row-check"
        data-row-control=""
        data-status={status}
        data-disabled={disabled || undefined}
        onClick={toggle}
        className={classes}
      >
        {marks}
      </span>
    );
  }
  return (
    <button
      ref={button as RefObject<HTMLButtonElement>}
      type="button"
      tabIndex={-1}
      role="checkbox"
      aria-checked={completed}
      aria-label={completed ? 'Mark as not done' : 'Mark as done'}
      disabled={disabled}
      data-slot="row-check"
      data-status={status}
      onClick={toggle}
      className={classes}
    >
      {marks}
    </button>
  );
}
