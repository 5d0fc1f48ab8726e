// Opening the settings dialog from anywhere in the main window (sidebar button, sync indicator).
import { uiStore } from '@/store/ui-store';

export function openSettings(): void {
  uiStore.getState().setSettingsOpen(true);
}

export function closeSettings(): void {
  uiStore.getState().setSettingsOpen(false);
}
