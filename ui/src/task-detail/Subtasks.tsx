// The subtasks: open ones first, then completed, each in the smart order; and "Add subtask".
import { useState } from 'react';
import type { Task } from '@/bridge/records';
import { PriorityFlag } from '@/components/priority-flag';
import { cn } from '@/lib/cn';
import { compareSmart } from '@/logic/sorting';
import { uiStore, useUi } from '@/store/ui-store';
import { DetailCheck } from './DetailCheck';
import { childrenOf } from '@/store/task-family';
import { titleOf } from '@/logic/task-title';
import { useTaskReset } from './shown-task';

export function Subtasks({ task, readOnly }: { task: Task; readOnly: boolean }) {
  const [text, setText] = useState('');
  useTaskReset(() => setText(''));
  const children = useUi((s) => childrenOf(s.tasks, task.listId, task.uid));
  const open = children.filter((t) => !t.completed).sort(compareSmart);
  const done = children.filter((t) => t.completed).sort(compareSmart);
  return (
    <div className="mt-6" data-slot="subtasks">
      <p className="mb-1 text-xs font-medium text-muted-foreground">
        {'Subtasks'}
        {children.length > 0 && <span className="ml-2">{`${done.length}/${children.length}`}</span>}
      </p>
      <ul className="space-y-1">
        {[...open, ...done].map((sub) => {
          const title = titleOf(sub);
          return (
            <li key={sub.id} className="flex items-center gap-2">
              <DetailCheck task={sub} disabled={readOnly} label={`Done: ${sub.summary}`} />
              <button
                type="button"
                className={cn('min-w-0 flex-1 truncate text-left text-sm', sub.completed && 'text-muted-foreground line-through')}
                onClick={() => uiStore.getState().select(sub.id)}
              >
                {title}
              </button>
              <PriorityFlag priority={sub.priority} />
            </li>
          );
        })}
      </ul>
      <input
        aria-label="Add subtask"
        placeholder="Add subtask"
        disabled={readOnly}
        value={text}
        className="mt-1 h-8 w-full rounded-sm bg-transparent px-1 text-sm placeholder:text-muted-foreground"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && text.trim() !== '') {
            e.preventDefault();
            const summary = text.trim();
            setText('');
            void uiStore.getState().createTask(task.listId, { summary, parentUid: task.uid });
          } else if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            setText('');
            e.currentTarget.blur();
          }
        }}
      />
    </div>
  );
}
