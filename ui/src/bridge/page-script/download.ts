// The updater's download: its progress reaches this window as events while the call runs; the
// subscription ends once the call is answered.
import { DELIVER_EVENT, type DeliveredEvent, type DownloadEvent } from '../shell';
import type { Call } from './call';
import type { Captured } from './captured';
import type { PageScriptSettings } from './settings';

export function createDownload(
  { addListener, removeListener }: Captured,
  call: Call,
  { calls, downloadEvent }: PageScriptSettings,
): (onEvent: (event: DownloadEvent) => void) => Promise<void> {
  const { listen, unlisten, updaterDownload } = calls;
  return (onEvent) => {
    const deliver = (event: Event): void => {
      const detail = (event as CustomEvent<DeliveredEvent | null | undefined>).detail;
      if (detail && detail.event === downloadEvent && typeof onEvent === 'function') onEvent(detail.payload as DownloadEvent);
    };
    addListener(DELIVER_EVENT, deliver);
    const stop = (id?: unknown): void => {
      removeListener(DELIVER_EVENT, deliver);
      if (id !== undefined) call(unlisten, { id: Number(id) }).catch(() => undefined);
    };
    return call(listen, { event: downloadEvent }).then(
      (id) =>
        call(updaterDownload, {}).then(
          () => {
            stop(id);
          },
          (error: unknown) => {
            stop(id);
            throw error;
          },
        ),
      (error: unknown) => {
        stop();
        throw error;
      },
    );
  };
}
