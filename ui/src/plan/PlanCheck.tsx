// A task's check box on a tray card or a timeline block; pressing it never starts a drag.
import type { Task } from '@/bridge/records';
import { RowCheck } from '@/task-list/RowCheck';
import { uiStore } from '@/store/ui-store';

export function PlanCheck({ task }: { task: Task }) {
  return (
    <span className="flex" onPointerDown={(e) => e.stopPropagation()}>
      <RowCheck
        status={task.status}
        completed={task.completed}
        priority={task.priority}
        disabled={false}
        justCompleted={false}
        onToggle={() => void uiStore.getState().toggleComplete(task.id)}
      />
    </span>
  );
}
