// One task in the list: collapse toggle, check box, title, details and priority mark. A row draws
// again only when its own inputs change (the list hands a row its element of the last drawing back
// when they did not, SectionRows.tsx); actions go straight to the store.
//
// A row is an option of the list box: its name is its text read aloud (row-name.ts), and it carries
// its own states (selected, checked when done, expanded or not when it has subtasks, its place
// among its section's rows, of which only a part is drawn). Its name says "done" (or "cancelled"),
// and for a parent whether its subtasks are shown, after the title as well: not every screen reader
// reads an option's checked and expanded states. The toggle and the
// check box are for the pointer alone: an option holds no controls, and the list's keys (Space,
// Right and Left) do what they do.
import { useEffect, useRef } from 'react';
import * as chevronRightIcon from 'lucide-react/icons/chevron-right';
import { iconShape } from '@/components/path-icon';
import { iconImage } from '@/components/icon-images';
import { ImageIcon } from '@/components/image-icon';
import * as flagIcon from 'lucide-react/icons/flag';
import type { Task } from '@/bridge/records';
import type { DropPosition } from '@/drag/drop-rules';
import { type PriorityLevel, priorityLevel } from '@/lib/priority';
import { NARROW_QUERY } from '@/app/use-narrow-window';
import { matchesNow } from '@/lib/use-media-query';
import { startsLater } from '@/logic/task-timing';
import { uiStore } from '@/store/ui-store';
import { endDrag, startDrag } from '@/drag/drag-store';
import { LEAVE_MS } from './row-motion';
import { RowCheck } from './RowCheck';
import { RowDetailLine } from './RowDetailLine';
import { rowDetails } from './row-details';
import { rowName } from './row-name';
import { rowElementId } from './row-positions';
import { useTagSpellings } from './tag-spellings';
import { isUntitled, titleOf } from '@/logic/task-title';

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
  /** The row is the one being dragged. */
  dragged: boolean;
  /** The drop mark the row shows while a task is dragged over it. */
  dropAt: DropPosition | null;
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

// The row's classes (task-row.css); the rare states of a drag add utilities.
function rowClass(flagged: boolean, selected: boolean, leaving: boolean, dragged: boolean, dropAt: string | null): string {
  let name = 'task-row';
  if (flagged) name += ' task-row-flagged';
  if (selected) name += ' task-row-selected';
  if (leaving) name += ' pointer-events-none';
  if (dragged) name += ' opacity-40';
  if (dropAt !== null) name += ' task-row-dropping';
  if (dropAt === 'inside') name += ' ring-2 ring-primary ring-inset';
  if (dropAt === 'before') name += ' before:absolute before:inset-x-2 before:-top-px before:h-0.5 before:bg-primary';
  if (dropAt === 'after') name += ' after:absolute after:inset-x-2 after:-bottom-px after:h-0.5 after:bg-primary';
  return name;
}

// The title's classes: dimmed when untitled, done, or (unless selected) starting later.
function titleClass(untitled: boolean, done: boolean, waiting: boolean): string {
  let name = 'task-row-title';
  if (untitled || done || waiting) name += ' task-row-title-muted';
  if (untitled) name += ' task-row-title-untitled';
  if (done) name += ' task-row-title-done';
  return name;
}

function raiseFocusTitle(): void {
  uiStore.getState().requestFocus('title');
}

export function TaskRow(props: TaskRowProps) {
  const { task, depth, selected, leaving, collapsed } = props;
  const now = new Date();
  const list = props.listName === null ? null : { id: task.listId, name: props.listName, color: props.listColor, order: null, readOnly: props.readOnly };
  const tagSpellings = useTagSpellings();
  const details = rowDetails({ task, childCount: props.childCount, childDone: props.childDone, list, inConflict: props.inConflict, now, tagSpellings });
  const waiting = !task.completed && startsLater(task, now);
  const showToggle = props.hasVisibleChildren || (collapsed && props.childCount > 0);
  const untitled = isUntitled(task.summary);
  const level = priorityLevel(task.priority);
  const flagged = level !== 'none';
  const { dragged, dropAt } = props;
  const name = rowName({
    title: untitled ? 'Untitled task' : task.summary,
    completed: task.completed,
    cancelled: task.status === 'cancelled',
    parent: showToggle,
    collapsed,
    details,
    priority: level,
  });
  const draggable = props.draggable && !leaving;
  const element = useRef<HTMLDivElement>(null);
  // Native listeners, set and removed with the row's ability to be dragged. The row element shows
  // another task as the list scrolls: the listener reads the task it shows when the drag starts.
  useEffect(() => {
    const node = element.current;
    if (!node || !draggable) return;
    const start = (e: DragEvent) => {
      const id = node.dataset.rowKey!;
      startDrag(e, id, uiStore.getState().tasks[id]?.summary ?? '');
    };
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
      aria-label={leaving ? undefined : name}
      aria-selected={leaving ? undefined : selected}
      aria-checked={leaving ? undefined : task.completed}
      aria-expanded={leaving || !showToggle ? undefined : !collapsed}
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
      // A row at the top level has no style of its own: its start padding is its class's.
      style={leaving ? { paddingLeft: 8 + depth * INDENT_PX, opacity: 0, transition: `opacity ${LEAVE_MS}ms` } : depth > 0 ? { paddingLeft: 8 + depth * INDENT_PX } : undefined}
      className={rowClass(flagged, selected, leaving, dragged, dropAt)}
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
        className={showToggle ? undefined : 'row-check-indent'}
        pointerOnly
        onToggle={() => void uiStore.getState().toggleComplete(task.id)}
      />
      {/* The title, then its details, which the row wraps to a line of their own under it; the
          flag is drawn at the end of the title's line (its name still follows the details'). */}
      <span data-slot="row-title" className={titleClass(untitled, task.completed, waiting && !selected)}>
        {titleOf(task)}
      </span>
      <RowDetailLine items={details} />
      {level !== 'none' && <ImageIcon image={FLAGS[level]} data-slot="priority-flag" role="img" aria-label={`${level} priority`} className="task-row-flag" />}
    </div>
  );
}
