// The updater's download: its progress reaches this window as events while the call runs; the
// subscription ends once the call is answered.
import { DELIVER_EVENT, type DeliveredEvent, type DownloadEvent } from '../shell';
import type { CommandBindings } from '../command-bindings.generated';
import type { Captured } from './captured';
import type { PageScriptSettings } from './settings';

export function createDownload(
  { addListener, removeListener }: Captured,
  commands: CommandBindings,
  { downloadEvent }: PageScriptSettings,
): (onEvent: (event: DownloadEvent) => void) => Promise<void> {
  return (onEvent) => {
    const deliver = (event: Event): void => {
      const detail = (event as CustomEvent<DeliveredEvent | null | undefined>).detail;
      if (detail && detail.event === downloadEvent && typeof onEvent === 'function') onEvent(detail.payload as DownloadEvent);
    };
    addListener(DELIVER_EVENT, deliver);
    const stop = (id?: unknown): void => {
      removeListener(DELIVER_EVENT, deliver);
      if (id !== undefined) commands.eventUnlisten(Number(id)).catch(() => undefined);
    };
    return commands.eventListen(downloadEvent).then(
      (id) =>
        commands.updaterDownload().then(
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
