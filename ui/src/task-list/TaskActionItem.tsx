// A context menu item that runs an action on the row's task: its label, its keys, whether it is
// enabled; a toggle is a checkbox item, whose check stands where another item has its icon.
import type { ReactNode } from 'react';
import { type PageAction, shownKeys } from '@/actions/action';
import type { Task } from '@/bridge/records';
import { ContextMenuCheckboxItem, ContextMenuItem, ContextMenuShortcut } from '@/components/ui/context-menu';

export interface TaskActionItemProps {
  action: PageAction<Task>;
  task: Task;
  icon?: ReactNode;
}

export function TaskActionItem({ action, task, icon }: TaskActionItemProps) {
  const keys = shownKeys(action);
  const shortcut = keys && <ContextMenuShortcut>{keys}</ContextMenuShortcut>;
  if (action.checked) {
    return (
      <ContextMenuCheckboxItem checked={action.checked(task)} disabled={!action.enabled(task)} onSelect={() => action.run(task)}>
        {action.label}
        {shortcut}
      </ContextMenuCheckboxItem>
    );
  }
  return (
    <ContextMenuItem disabled={!action.enabled(task)} onSelect={() => action.run(task)}>
      {icon}
      {action.label}
      {shortcut}
    </ContextMenuItem>
  );
}
