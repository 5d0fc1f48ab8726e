// The detail pane: shown while a task is selected and exists; beside the list on wide windows,
// over the whole window on narrow ones (only when the store asks for it). Keyed by the task, so
// its editing state starts afresh for each task. Its code loads after the window's first drawing
// (or at once when a task is selected before).
import { useNarrowWindow } from '@/app/use-narrow-window';
import { useLaterModule } from '@/app/later-module';
import { detailPaneModule } from '@/app/later-screens';
import { useUi } from '@/store/ui-store';

export function TaskDetail() {
  const narrow = useNarrowWindow();
  const task = useUi((s) => (s.selectedId === null ? undefined : s.tasks[s.selectedId]));
  const detailOpen = useUi((s) => s.detailOpen);
  const shown = task !== undefined && (!narrow || detailOpen);
  const pane = useLaterModule(detailPaneModule, shown);
  if (!shown || !pane) return null;
  return <pane.DetailPane task={task} narrow={narrow} />;
}
