// One task in the list: collapse toggle, check box, title, details and priority mark. A row draws
// again only when its own inputs change; actions go straight to the store.
//
// A row is an option of the list box: its name is its text, and it carries its own states
// (selected, checked when done, its place among its section's rows, of which only a part is
// drawn). The toggle and the check box are for the pointer alone: an option holds no controls, and
// the list's keys do what they do.
import { memo, useEffect, useLayoutEffect, useRef } from 'react';
import * as chevronRightIcon from 'lucide-react/icons/chevron-right';
import { iconShape } from '@/components/path-icon';
import { iconImage } from '@/components/icon-images';
import { ImageIcon } from '@/components/image-icon';
import * as flagIcon from 'lucide-react/icons/flag';
import type { Task } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { type PriorityLevel, priorityLevel } from '@/lib/priority';
import { NARROW_QUERY } from '@/app/use-narrow-window';
import { matchesNow } from '@/lib/use-media-query';
import { startsLater } from '@/logic/task-timing';
import { uiStore } from '@/store/ui-store';
import { endDrag, startDrag, useDrag } from '@/drag/drag-store';
import { LEAVE_MS } from './row-motion';
import { RowCheck } from './RowCheck';
import { RowDetailLine } from './RowDetailLine';
import { rowDetails } from './row-details';
import { rowElementId } from './row-positions';

export interface TaskRowProps {
  task: Task;
  depth: number;
  childCount: number;
  childDone: number;
  hasVisibleChildren: boolean;
  collapsed: boolean;
  selected: boolean;
  /** The task's list, shown outside list views (name and colour); null inside them. */
  listName: string | null;
  listColor: string | null;
  readOnly: boolean;
  justCompleted: boolean;
  inConflict: boolean;
  /** A row that has left the view and fades out. */
  leaving: boolean;
  /** Today's date text: labels such as "Today" and "Tomorrow" are redrawn when it changes. */
  today: string;
  /** The row can be dragged (a writable task, a fine pointer). */
  draggable: boolean;
  /** The row's place among its section's rows (1-based), and their count (none until all tasks are in). */
  place: number;
  placeCount: number | undefined;
}

const INDENT_PX = 22;
// The toggle's chevron in its colours (the text's under the pointer), the flag in each level's.
const CHEVRON = iconImage(iconShape(chevronRightIcon), 'muted-foreground', 'foreground');
const FLAG_SHAPE = iconShape(flagIcon, { filled: true });
const FLAGS: Record<Exclude<PriorityLevel, 'none'>, string> = {
  high: iconImage(FLAG_SHAPE, 'priority-high'),
  medium: iconImage(FLAG_SHAPE, 'priority-medium'),
  low: iconImage(FLAG_SHAPE, 'priority-low'),
};

function raiseFocusTitle(): void {
  uiStore.getState().requestFocus('title');
}

export const TaskRow = memo(function TaskRow(props: TaskRowProps) {
  const { task, depth, selected, leaving, collapsed } = props;
  const now = new Date();
  const list = props.listName === null ? null : { id: task.listId, name: props.listName, color: props.listColor, order: null, readOnly: props.readOnly };
  const details = rowDetails({ task, childCount: props.childCount, childDone: props.childDone, list, inConflict: props.inConflict, now });
  const waiting = !task.completed && startsLater(task, now);
  const showToggle = props.hasVisibleChildren || (collapsed && props.childCount > 0);
  const untitled = task.summary === '';
  const level = priorityLevel(task.priority);
  const flagged = level !== 'none';
  // One subscription a row for what a drag does to it: "d" when it is the row dragged, then the
  // drop mark it shows ("before", "inside", "after"), as one text that compares by value.
  const drag = useDrag((s) => (s.id === task.id ? 'd' : '') + (s.over?.kind === 'row' && s.over.id === task.id ? s.over.pos : ''));
  const dragged = drag.startsWith('d');
  const dropAt = (dragged ? drag.slice(1) : drag) || null;
  const draggable = props.draggable && !leaving;
  const element = useRef<HTMLDivElement>(null);
  // The row element shows another task as the list scrolls: the listeners read the task drawn last.
  const shownTask = useRef(task);
  useLayoutEffect(() => {
    shownTask.current = task;
  });
  // Native listeners, set and removed with the row's ability to be dragged.
  useEffect(() => {
    const node = element.current;
    if (!node || !draggable) return;
    const start = (e: DragEvent) => startDrag(e, shownTask.current.id, shownTask.current.summary);
    node.addEventListener('dragstart', start);
    node.addEventListener('dragend', endDrag);
    return () => {
      node.removeEventListener('dragstart', start);
      node.removeEventListener('dragend', endDrag);
    };
  }, [draggable]);

  return (
    <div
      role={leaving ? 'presentation' : 'option'}
      id={leaving ? undefined : rowElementId(task.id)}
      aria-selected={leaving ? undefined : selected}
      aria-checked={leaving ? undefined : task.completed}
      aria-posinset={leaving ? undefined : props.place}
      aria-setsize={leaving ? undefined : props.placeCount}
      aria-hidden={leaving || undefined}
      data-task-id={leaving ? undefined : task.id}
      data-row-key={task.id}
      data-leaving={leaving || undefined}
      data-drop={dropAt ?? undefined}
      draggable={draggable || undefined}
      ref={element}
      // A leaving row fades out (a plain element and a style transition keep rows cheap to draw).
      style={leaving ? { paddingLeft: 8 + depth * INDENT_PX, opacity: 0, transition: `opacity ${LEAVE_MS}ms` } : { paddingLeft: 8 + depth * INDENT_PX }}
      className={cn(
        // Without a flag the end padding also holds the gap before the flag's place (8 + 12 px):
        // no empty element stands in for it.
        'group flex items-start gap-2 rounded-md py-1.5 select-none',
        flagged ? 'pr-3' : 'pr-5',
        // Positioned only while a drop mark is drawn: each positioned row would be painted apart.
        // Otherwise contained: nothing of a row is drawn outside it, and the rows drawn anew at
        // each step of a scroll are laid out and painted each by itself. (The drop marks lie
        // across the row's edge, so a row showing one is not.)
        dropAt !== null ? 'relative' : '[contain:layout_paint_style]',
        selected ? 'bg-accent text-accent-foreground' : 'hover:bg-accent/50',
        waiting && !selected && '[&_[data-slot=row-title]]:text-muted-foreground',
        leaving && 'pointer-events-none',
        dragged && 'opacity-40',
        dropAt === 'inside' && 'ring-2 ring-primary ring-inset',
        dropAt === 'before' && 'before:absolute before:inset-x-2 before:-top-px before:h-0.5 before:bg-primary',
        dropAt === 'after' && 'after:absolute after:inset-x-2 after:-bottom-px after:h-0.5 after:bg-primary',
      )}
      onPointerDown={() => uiStore.getState().select(task.id)}
      onMouseDown={(e) => {
        // The list box keeps the focus (its keys act on the selected row); a control of the row
        // never takes it, so Enter and Space stay the list's shortcuts. A draggable row lets the
        // press through (preventing it would prevent the drag), except on its buttons.
        if (!draggable || (e.target as Element).closest('button, [data-row-control]')) e.preventDefault();
        e.currentTarget.closest<HTMLElement>('[role="listbox"]')?.focus({ preventScroll: true });
      }}
      onClick={() => {
        if (matchesNow(NARROW_QUERY)) uiStore.getState().openDetail(task.id);
      }}
      onDoubleClick={raiseFocusTitle}
      onContextMenu={() => uiStore.getState().select(task.id)}
    >
      {/* The toggle's column (16 px and the gap) is drawn only with a toggle; without one, the
          check box's margin keeps its place: a row in view holds no empty elements. */}
      {showToggle && (
        <span className="flex h-5 w-4 shrink-0 items-center justify-center">
          <span
            aria-hidden
            data-slot="row-toggle"
            data-row-control=""
            data-state={collapsed ? 'closed' : 'open'}
            title={collapsed ? 'Expand subtasks' : 'Collapse subtasks'}
            className="cursor-pointer rounded-sm text-muted-foreground hover:text-foreground"
            onClick={(e) => {
              e.stopPropagation();
              uiStore.getState().toggleCollapsed(task.uid);
            }}
          >
            <ImageIcon image={CHEVRON} className={collapsed ? 'size-4 transition-transform' : 'size-4 transition-transform rotate-90'} />
          </span>
        </span>
      )}
      {/* The box (18 px) sits in the middle of the title's first line (20 px). */}
      <RowCheck
        status={task.status}
        completed={task.completed}
        priority={task.priority}
        disabled={props.readOnly}
        justCompleted={props.justCompleted}
        className={showToggle ? 'mt-px' : 'mt-px ml-6'}
        pointerOnly
        onToggle={() => void uiStore.getState().toggleComplete(task.id)}
      />
      <span className="flex min-w-0 flex-1 flex-col gap-0.5">
        <span
          data-slot="row-title"
          className={cn('truncate text-sm leading-5', untitled && 'text-muted-foreground italic', task.completed && 'text-muted-foreground line-through')}
        >
          {untitled ? 'Untitled task' : task.summary}
        </span>
        <RowDetailLine items={details} />
      </span>
      {/* The flag (14 px) sits in the middle of the title's first line. */}
      {level !== 'none' && <ImageIcon image={FLAGS[level]} data-slot="priority-flag" role="img" aria-label={`${level} priority`} className="mt-[3px] size-3.5" />}
    </div>
  );
});
