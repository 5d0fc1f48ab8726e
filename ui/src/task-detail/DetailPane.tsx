// The detail pane's contents for a task: its header and its editing body, beside the list on wide
// windows, over the whole window on narrow ones.
import type { Task } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { DetailBody } from './DetailBody';
import { DetailHeader } from './DetailHeader';

export function DetailPane({ task, narrow }: { task: Task; narrow: boolean }) {
  return (
    <section
      aria-label="Task details"
      data-slot="task-detail"
      className={cn('flex flex-col bg-background', narrow ? 'fixed inset-0 z-30' : 'h-full w-[360px] shrink-0 border-l')}
    >
      <DetailHeader task={task} narrow={narrow} />
      <DetailBody key={task.id} task={task} />
    </section>
  );
}
