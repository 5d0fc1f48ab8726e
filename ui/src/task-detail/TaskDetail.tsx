// The detail pane: shown while a task is selected and exists; beside the list on wide windows,
// over the whole window on narrow ones (only when the store asks for it). Keyed by the task, so
// its editing state starts afresh for each task.
import { useNarrowWindow } from '@/app/use-narrow-window';
import { cn } from '@/lib/cn';
import { useUi } from '@/store/ui-store';
import { DetailBody } from './DetailBody';
import { DetailHeader } from './DetailHeader';

export function TaskDetail() {
  const narrow = useNarrowWindow();
  const task = useUi((s) => (s.selectedId === null ? undefined : s.tasks[s.selectedId]));
  const detailOpen = useUi((s) => s.detailOpen);
  if (!task || (narrow && !detailOpen)) return null;
  return (
    <section
      aria-label="Task details"
      data-slot="task-detail"
      className={cn(
        'flex flex-col bg-background',
        narrow ? 'fixed inset-0 z-30' : 'h-full w-[360px] shrink-0 border-l',
      )}
    >
      <DetailHeader task={task} narrow={narrow} />
      <DetailBody key={task.id} task={task} />
    </section>
  );
}
