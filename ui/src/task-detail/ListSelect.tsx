// The list selector: the writable lists (and a read-only task's own list); choosing one moves the
// task with its subtasks there.
import type { Task, TaskList } from '@/bridge/records';
import { SelectItem } from '@/components/ui/select';
import { uiStore, useUi } from '@/store/ui-store';
import { useReadOnly } from './detail-task';
import { DetailSelect } from './DetailSelect';

export function ListSelect({ task }: { task: Task }) {
  const lists = useUi((s) => s.lists);
  const readOnly = useReadOnly(task);
  const offered = lists.filter((l) => !l.readOnly || l.id === task.listId);
  const content = (list: TaskList) => (
    <>
      <span aria-hidden className="size-2 rounded-full bg-muted-foreground" style={list.color ? { backgroundColor: list.color.slice(0, 7) } : undefined} />
      {list.name}
    </>
  );
  const current = offered.find((l) => l.id === task.listId);
  return (
    <DetailSelect
      label="List"
      value={task.listId}
      shown={current && content(current)}
      disabled={readOnly}
      className="max-w-48"
      onValueChange={(listId) => {
        if (listId !== task.listId) void uiStore.getState().moveTask(task.id, listId);
      }}
      choices={() =>
        offered.map((list) => (
          <SelectItem key={list.id} value={list.id}>
            {content(list)}
          </SelectItem>
        ))
      }
    />
  );
}
