// The pane's body: parent link, completion and title, the date, planning, reminder, repeat, status,
// priority and tag rows, the notes, the subtasks and the footer. Its elements stay from one task to
// the next (a new set for each task cost a step of the selection most of its time): the fields start
// afresh for each task, and the focused fields' unsent texts are sent to the task the pane leaves.
import { useLayoutEffect, useRef, useState } from 'react';
import { CalendarDays, CalendarClock, CornerLeftUp } from 'lucide-react';
import type { Task } from '@/bridge/records';
import { uiStore } from '@/store/ui-store';
import { DateField } from './DateField';
import { DetailCheck } from './DetailCheck';
import { DetailFooter } from './DetailFooter';
import { DetailRow } from './DetailRow';
import { useParent, useReadOnly } from './detail-task';
import { flushDrafts, newDrafts } from './drafts';
import { NotesField } from './NotesField';
import { PlannedField } from './PlannedField';
import { PrioritySelect } from './PrioritySelect';
import { ReminderField } from './ReminderField';
import { RepeatControl } from './RepeatControl';
import { SnoozedRow } from './SnoozedRow';
import { StatusSelect } from './StatusSelect';
import { Subtasks } from './Subtasks';
import { TagField } from './TagField';
import { TitleField } from './TitleField';
import { titleOf } from '@/logic/task-title';

export function DetailBody({ task }: { task: Task }) {
  const [shown, setShown] = useState(() => ({ id: task.id, drafts: newDrafts(task) }));
  let current = shown;
  if (shown.id !== task.id) {
    // Another task: its fields' texts are its own from this render on.
    current = { id: task.id, drafts: newDrafts(task) };
    setShown(current);
  }
  const { id, drafts } = current;
  const readOnly = useReadOnly(task);
  const parent = useParent(task);
  const body = useRef<HTMLDivElement>(null);
  // A layout cleanup runs before the fields leave the page or show the next task, so their blur
  // finds nothing to send, and the last task's texts go to that task.
  useLayoutEffect(() => () => flushDrafts(id, drafts), [id, drafts]);
  // A field still holding the focus gives it up, as when each task had fields of its own: its
  // editing began on the last task, and what it held was sent there.
  const focusedFor = useRef(id);
  useLayoutEffect(() => {
    if (focusedFor.current === id) return;
    focusedFor.current = id;
    const focused = document.activeElement;
    if (focused instanceof HTMLElement && body.current?.contains(focused)) focused.blur();
  }, [id]);
  const update = (patch: Parameters<ReturnType<typeof uiStore.getState>['updateTask']>[1]) => void uiStore.getState().updateTask(id, patch);

  return (
    // The parts never shrink: when they are taller than the pane it scrolls (a part with a set
    // minimum height, as the notes, would otherwise shrink and its text run over the next one).
    <div ref={body} className="flex min-h-0 flex-1 flex-col overflow-y-auto px-4 py-3 *:shrink-0">
      {parent && (
        <button
          type="button"
          data-slot="parent-link"
          className="mb-2 flex items-center gap-1 self-start text-xs text-muted-foreground hover:underline"
          onClick={() => uiStore.getState().select(parent.id)}
        >
          <CornerLeftUp className="size-3.5" />
          {titleOf(parent)}
        </button>
      )}
      <div className="flex items-start gap-3">
        <DetailCheck task={task} disabled={readOnly} label={task.status === 'cancelled' ? 'Cancelled' : 'Done'} />
        <TitleField task={task} draft={drafts.title} readOnly={readOnly} />
      </div>
      <div className="mt-3 space-y-1">
        <DetailRow icon={CalendarDays}>
          <DateField what="Due" value={task.due} placeholder="Add due date" overdueWarning={!task.completed} disabled={readOnly} onChange={(due) => update({ due })} />
        </DetailRow>
        <DetailRow icon={CalendarClock}>
          <DateField what="Start" value={task.start} placeholder="Add start date" prefix="Starts" disabled={readOnly} onChange={(start) => update({ start })} />
        </DetailRow>
        <PlannedField task={task} disabled={readOnly} onChange={update} />
        <SnoozedRow task={task} disabled={readOnly} />
        <ReminderField task={task} readOnly={readOnly} onChange={(reminders) => update({ reminders })} />
        <RepeatControl task={task} disabled={readOnly} onChange={(rrule) => update({ rrule })} />
        <StatusSelect task={task} disabled={readOnly} onChange={(status) => update({ status })} />
        <PrioritySelect priority={task.priority} disabled={readOnly} onChange={(priority) => update({ priority })} />
        <TagField tags={task.categories} disabled={readOnly} onChange={(categories) => update({ categories })} />
      </div>
      <NotesField task={task} draft={drafts} readOnly={readOnly} />
      <Subtasks task={task} readOnly={readOnly} />
      <DetailFooter task={task} />
    </div>
  );
}
