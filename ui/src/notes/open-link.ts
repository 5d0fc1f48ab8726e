// Opening a link of the notes: through the program's `open_link` inside the shell (a failure is
// ignored), elsewhere in a new tab that cannot reach this page.
import { backendApi } from '@/bridge/backend-api';
import { isShell } from '@/lib/platform';

export function openLink(url: string): void {
  if (isShell) {
    backendApi.openLink(url).catch(() => {});
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
