// The snooze choices of a task, drawn as items of a dropdown menu or of a context menu: the ready-made
// times (computed when the menu is drawn), the dialog for a chosen time, and ending the snooze.
import { AlarmClockOff, CalendarClock } from 'lucide-react';
import { shownKeys } from '@/actions/action';
import { taskAction } from '@/actions/page-actions';
import type { Task } from '@/bridge/records';
import { ContextMenuItem, ContextMenuShortcut } from '@/components/ui/context-menu';
import { DropdownMenuItem, DropdownMenuShortcut } from '@/components/ui/dropdown-menu';
import { snoozePresets } from '@/logic/snooze';
import { isSnoozed } from '@/logic/task-timing';
import { uiStore } from '@/store/ui-store';

export interface SnoozeMenuProps {
  task: Task;
  /** Which menu the items belong to. */
  kind: 'dropdown' | 'context';
}

const tomorrowKeys = shownKeys(taskAction('snooze-tomorrow'));
const pick = taskAction('snooze-pick');

export function SnoozeMenu({ task, kind }: SnoozeMenuProps) {
  const Item = kind === 'context' ? ContextMenuItem : DropdownMenuItem;
  const Shortcut = kind === 'context' ? ContextMenuShortcut : DropdownMenuShortcut;
  const now = new Date();
  const snooze = (until: Date | null) => void uiStore.getState().snooze(task.id, until);
  return (
    <>
      {snoozePresets(now).map((preset) => (
        <Item key={preset.id} onSelect={() => snooze(preset.at)}>
          {preset.label}
          <Shortcut className="tracking-normal">{preset.id === 'tomorrow' ? `${tomorrowKeys} · ${preset.hint}` : preset.hint}</Shortcut>
        </Item>
      ))}
      <Item onSelect={() => pick.run(task)}>
        <CalendarClock />
        {` ${pick.label}`}
        <Shortcut>{shownKeys(pick)}</Shortcut>
      </Item>
      {isSnoozed(task, now) && (
        <Item onSelect={() => snooze(null)}>
          <AlarmClockOff />
          {' Bring back now'}
        </Item>
      )}
    </>
  );
}
