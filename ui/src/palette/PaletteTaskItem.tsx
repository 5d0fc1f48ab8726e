// A task in the command palette: its state, title, due label and list.
import { Circle, CircleCheck, CircleDot, CircleX } from 'lucide-react';
import type { Task, TaskList } from '@/bridge/records';
import { CommandItem } from '@/components/ui/command';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import { ListDot } from '@/sidebar/ListDot';
import { titleOf } from '@/logic/task-title';

function StateIcon({ task }: { task: Task }) {
  if (task.status === 'cancelled') return <CircleX />;
  if (task.completed) return <CircleCheck />;
  if (task.status === 'in-process') return <CircleDot />;
  return <Circle />;
}

export function PaletteTaskItem({ task, list, now, onChoose }: { task: Task; list: TaskList | undefined; now: Date; onChoose(): void }) {
  const due = parseDue(task.due);
  return (
    <CommandItem value={`task:${task.id}`} onSelect={onChoose}>
      <StateIcon task={task} />
      <span className={task.summary === '' ? 'text-muted-foreground italic' : task.completed ? 'line-through' : undefined}>
        {titleOf(task)}
      </span>
      <span className="ml-auto flex items-center gap-2 text-xs text-muted-foreground">
        {due && <span>{dueLabel(due, now)}</span>}
        {list && (
          <span className="flex items-center gap-1">
            <ListDot color={list.color} />
            {list.name}
          </span>
        )}
      </span>
    </CommandItem>
  );
}
