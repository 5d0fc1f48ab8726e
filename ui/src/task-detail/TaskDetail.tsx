// The detail pane: shown while a task is selected and exists; beside the list on wide windows,
// over the whole window on narrow ones (only when the store asks for it). Its elements stay from
// one task to the next, each field's editing state starting afresh. Its code loads after the
// window's first drawing (or at once when a task is selected before). Beside a task list on a wide
// window its column stays while no task is selected, so that nothing under the pointer moves when
// it opens or closes.
//
// A new selection reaches the pane in a render that yields to the page: the list shows the selected
// row in the next frame, and the pane follows once the keys rest (a held key's next step starts
// that render again rather than waiting for it). Edits of the task shown reach it at once.
import { useDeferredValue, useMemo } from 'react';
import { useNarrowWindow } from '@/app/use-narrow-window';
import { useLaterModule } from '@/app/later-module';
import { detailPaneModule } from '@/app/later-screens';
import { useUi } from '@/store/ui-store';
import { DetailPlaceholder } from './DetailPlaceholder';

export function TaskDetail() {
  const narrow = useNarrowWindow();
  const shownId = useDeferredValue(useUi((s) => s.selectedId));
  const task = useUi((s) => (shownId === null ? undefined : s.tasks[shownId]));
  const detailOpen = useUi((s) => s.detailOpen);
  const besideList = useUi((s) => s.view !== 'plan' && s.view !== 'overview');
  const shown = task !== undefined && (!narrow || detailOpen);
  const pane = useLaterModule(detailPaneModule, shown);
  // The same element while the selection waits for its render: the pane is not drawn again for it.
  return useMemo(() => {
    if (!shown || !pane) return !narrow && besideList ? <DetailPlaceholder /> : null;
    return <pane.DetailPane task={task} narrow={narrow} />;
  }, [shown, pane, narrow, besideList, task]);
}
