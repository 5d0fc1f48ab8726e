// A context menu item that runs an action on the row's task: its label, its keys and whether it is enabled.
import type { ReactNode } from 'react';
import { type PageAction, shownKeys } from '@/actions/action';
import type { Task } from '@/bridge/records';
import { ContextMenuItem, ContextMenuShortcut } from '@/components/ui/context-menu';

export interface TaskActionItemProps {
  action: PageAction<Task>;
  task: Task;
  icon?: ReactNode;
}

export function TaskActionItem({ action, task, icon }: TaskActionItemProps) {
  const keys = shownKeys(action);
  return (
    <ContextMenuItem disabled={!action.enabled(task)} onSelect={() => action.run(task)}>
      {icon}
      {action.label(task)}
      {keys && <ContextMenuShortcut>{keys}</ContextMenuShortcut>}
    </ContextMenuItem>
  );
}
