// Opening the history dialog for a task (the detail pane's "History…", the H key) and closing it.
import { uiStore } from '@/store/ui-store';

export function openHistory(taskId: string): void {
  uiStore.getState().setHistoryFor(taskId);
}

export function closeHistory(): void {
  uiStore.getState().setHistoryFor(null);
}
