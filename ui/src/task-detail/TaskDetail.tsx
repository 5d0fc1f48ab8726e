// The detail pane: shown while a task is selected and exists; beside the list on wide windows,
// over the whole window on narrow ones (only when the store asks for it). Keyed by the task, so
// its editing state starts afresh for each task. Its code loads after the window's first drawing
// (or at once when a task is selected before). Beside a task list on a wide window its column
// stays while no task is selected, so that nothing under the pointer moves when it opens or closes.
import { useNarrowWindow } from '@/app/use-narrow-window';
import { useLaterModule } from '@/app/later-module';
import { detailPaneModule } from '@/app/later-screens';
import { useUi } from '@/store/ui-store';
import { DetailPlaceholder } from './DetailPlaceholder';

export function TaskDetail() {
  const narrow = useNarrowWindow();
  const task = useUi((s) => (s.selectedId === null ? undefined : s.tasks[s.selectedId]));
  const detailOpen = useUi((s) => s.detailOpen);
  const besideList = useUi((s) => s.view !== 'plan' && s.view !== 'overview');
  const shown = task !== undefined && (!narrow || detailOpen);
  const pane = useLaterModule(detailPaneModule, shown);
  if (!shown || !pane) return !narrow && besideList ? <DetailPlaceholder /> : null;
  return <pane.DetailPane task={task} narrow={narrow} />;
}
