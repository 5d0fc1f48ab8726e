// The list selector: the writable lists (and a read-only task's own list); choosing one moves the
// task with its subtasks there.
import type { Task } from '@/bridge/records';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/components/ui/select';
import { uiStore, useUi } from '@/store/ui-store';
import { useReadOnly } from './detail-task';

export function ListSelect({ task }: { task: Task }) {
  const lists = useUi((s) => s.lists);
  const readOnly = useReadOnly(task);
  const offered = lists.filter((l) => !l.readOnly || l.id === task.listId);
  return (
    <Select
      value={task.listId}
      disabled={readOnly}
      onValueChange={(listId) => {
        if (listId !== task.listId) void uiStore.getState().moveTask(task.id, listId);
      }}
    >
      <SelectTrigger size="sm" aria-label="List" className="max-w-48 border-none shadow-none">
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {offered.map((list) => (
          <SelectItem key={list.id} value={list.id}>
            <span aria-hidden className="size-2 rounded-full bg-muted-foreground" style={list.color ? { backgroundColor: list.color.slice(0, 7) } : undefined} />
            {list.name}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
