// The context menu of the selected task. For a task of a read-only list only "Edit" and "History…"
// stay enabled; "Snooze" is also disabled for a completed task.
import { addDays, startOfDay } from 'date-fns';
import { AlarmClock, ArrowRightLeft, CalendarDays, Copy, Flag, History, Pencil, Play, Trash2, CircleDot } from 'lucide-react';
import { shownKeys } from '@/actions/action';
import { editTask, listAction, taskAction } from '@/actions/page-actions';
import type { Task, TaskList } from '@/bridge/records';
import { statusOptions } from '@/components/status-options';
import {
  ContextMenuCheckboxItem,
  ContextMenuItem,
  ContextMenuSeparator,
  ContextMenuShortcut,
  ContextMenuSub,
  ContextMenuSubContent,
  ContextMenuSubTrigger,
} from '@/components/ui/context-menu';
import { nextMonday } from '@/lib/date-presets';
import { dayText } from '@/lib/due-dates';
import { priorityLevels } from '@/lib/priority';
import { duplicateOf } from '@/logic/duplicate';
import { SnoozeMenu } from '@/snooze/SnoozeMenu';
import { uiStore } from '@/store/ui-store';
import { TaskActionItem } from './TaskActionItem';

export interface RowMenuProps {
  task: Task;
  readOnly: boolean;
  lists: readonly TaskList[];
  onDelete(): void;
}

const STATUS_KEYS: Partial<Record<Task['status'], string>> = { 'in-process': shownKeys(taskAction('in-progress')) };
const deleteAction = listAction('delete');

export function RowMenu({ task, readOnly, lists, onDelete }: RowMenuProps) {
  const today = startOfDay(new Date());
  const store = uiStore.getState;
  return (
    <>
      <TaskActionItem action={taskAction('complete')} task={task} />
      <TaskActionItem action={taskAction('edit')} task={task} icon={<Pencil />} />
      <ContextMenuSub>
        <ContextMenuSubTrigger disabled={readOnly}>
          <CircleDot />
          Status
        </ContextMenuSubTrigger>
        <ContextMenuSubContent>
          {statusOptions.map((option) => (
            <ContextMenuCheckboxItem key={option.value} checked={task.status === option.value} onSelect={() => editTask(task, { status: option.value })}>
              {option.label}
              {STATUS_KEYS[option.value] && <ContextMenuShortcut>{STATUS_KEYS[option.value]}</ContextMenuShortcut>}
            </ContextMenuCheckboxItem>
          ))}
        </ContextMenuSubContent>
      </ContextMenuSub>
      <ContextMenuSub>
        <ContextMenuSubTrigger disabled={readOnly}>
          <CalendarDays />
          Due date
        </ContextMenuSubTrigger>
        <ContextMenuSubContent>
          <TaskActionItem action={taskAction('due-today')} task={task} />
          <TaskActionItem action={taskAction('due-tomorrow')} task={task} />
          <ContextMenuItem onSelect={() => editTask(task, { due: dayText(nextMonday(today)) })}>Next week</ContextMenuItem>
          <ContextMenuSeparator />
          <ContextMenuItem disabled={!task.due} onSelect={() => editTask(task, { due: null })}>
            No due date
          </ContextMenuItem>
        </ContextMenuSubContent>
      </ContextMenuSub>
      <ContextMenuSub>
        <ContextMenuSubTrigger disabled={readOnly || task.completed}>
          <AlarmClock />
          Snooze
        </ContextMenuSubTrigger>
        <ContextMenuSubContent>
          <SnoozeMenu task={task} kind="context" />
        </ContextMenuSubContent>
      </ContextMenuSub>
      <ContextMenuSub>
        <ContextMenuSubTrigger disabled={readOnly}>
          <Play />
          Start date
        </ContextMenuSubTrigger>
        <ContextMenuSubContent>
          <ContextMenuItem onSelect={() => editTask(task, { start: dayText(addDays(today, 1)) })}>Tomorrow</ContextMenuItem>
          <ContextMenuItem onSelect={() => editTask(task, { start: dayText(nextMonday(today)) })}>Next week</ContextMenuItem>
          <ContextMenuItem disabled={!task.start} onSelect={() => editTask(task, { start: null })}>
            No start date
          </ContextMenuItem>
        </ContextMenuSubContent>
      </ContextMenuSub>
      <ContextMenuSub>
        <ContextMenuSubTrigger disabled={readOnly}>
          <Flag />
          Priority
        </ContextMenuSubTrigger>
        <ContextMenuSubContent>
          {priorityLevels.map((level) => (
            <TaskActionItem key={level.level} action={taskAction(`priority-${level.level}`)} task={task} />
          ))}
        </ContextMenuSubContent>
      </ContextMenuSub>
      <ContextMenuSub>
        <ContextMenuSubTrigger disabled={readOnly}>
          <ArrowRightLeft />
          Move to
        </ContextMenuSubTrigger>
        <ContextMenuSubContent>
          {lists
            .filter((l) => !l.readOnly)
            .map((l) => (
              <ContextMenuItem key={l.id} disabled={l.id === task.listId} onSelect={() => void store().moveTask(task.id, l.id)}>
                <span aria-hidden className="size-2 rounded-full" style={{ backgroundColor: l.color ?? 'var(--muted-foreground)' }} />
                {l.name}
              </ContextMenuItem>
            ))}
        </ContextMenuSubContent>
      </ContextMenuSub>
      <ContextMenuItem disabled={readOnly} onSelect={() => void store().createTask(task.listId, duplicateOf(task))}>
        <Copy />
        Duplicate
      </ContextMenuItem>
      <TaskActionItem action={taskAction('history')} task={task} icon={<History />} />
      <ContextMenuSeparator />
      <ContextMenuItem variant="destructive" disabled={readOnly} onSelect={onDelete}>
        <Trash2 />
        {deleteAction.label}
        <ContextMenuShortcut>{shownKeys(deleteAction)}</ContextMenuShortcut>
      </ContextMenuItem>
    </>
  );
}
