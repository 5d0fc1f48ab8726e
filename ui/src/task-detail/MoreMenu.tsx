// The pane's "More" menu: snooze, history, making a subtask top-level, and deleting.
import { AlarmClock, CornerLeftUp, History, MoreHorizontal, Trash2 } from 'lucide-react';
import { taskAction } from '@/actions/page-actions';
import type { Task } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuSub,
  DropdownMenuSubContent,
  DropdownMenuSubTrigger,
  DropdownMenuTrigger,
} from '@/components/ui/dropdown-menu';
import { SnoozeMenu } from '@/snooze/SnoozeMenu';
import { uiStore } from '@/store/ui-store';
import { useParent, useReadOnly } from './detail-task';

const history = taskAction('history');

export function MoreMenu({ task }: { task: Task }) {
  const readOnly = useReadOnly(task);
  const parent = useParent(task);
  const store = () => uiStore.getState();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label="More">
          <MoreHorizontal />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuSub>
          <DropdownMenuSubTrigger disabled={readOnly || task.completed}>
            <AlarmClock />
            {' Snooze'}
          </DropdownMenuSubTrigger>
          <DropdownMenuSubContent>
            <SnoozeMenu task={task} kind="dropdown" />
          </DropdownMenuSubContent>
        </DropdownMenuSub>
        <DropdownMenuItem onSelect={() => history.run(task)}>
          <History />
          {` ${history.label}`}
        </DropdownMenuItem>
        {parent && (
          <DropdownMenuItem disabled={readOnly} onSelect={() => void store().updateTask(task.id, { parentUid: null })}>
            <CornerLeftUp />
            {' Make top-level task'}
          </DropdownMenuItem>
        )}
        <DropdownMenuSeparator />
        <DropdownMenuItem
          variant="destructive"
          disabled={readOnly}
          onSelect={() => {
            store().select(null);
            void store().deleteTasks([task.id]);
          }}
        >
          <Trash2 />
          {' Delete task'}
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
