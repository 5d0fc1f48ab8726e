// The conflict dialog's first line: the list's colour, the task's title and the list's name.
import type { ConflictView } from '@/bridge/records';
import { titleOf } from '@/logic/task-title';
import { useUi } from '@/store/ui-store';

export function ConflictTaskLine({ conflict }: { conflict: ConflictView }) {
  const list = useUi((s) => s.lists.find((l) => l.id === conflict.listId));
  const title = titleOf(conflict.mine, conflict.theirs);
  return (
    <div data-slot="conflict-task" className="flex items-center gap-2 text-sm">
      <span className="size-2.5 shrink-0 rounded-full bg-muted-foreground" style={list?.color ? { backgroundColor: list.color } : undefined} />
      <span className="min-w-0 truncate font-medium">{title}</span>
      {list && <span className="shrink-0 text-muted-foreground">{list.name}</span>}
    </div>
  );
}
