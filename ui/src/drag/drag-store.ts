// The task being dragged and the drop target under the pointer, shared by rows and sidebar entries.
import { createStore } from 'zustand/vanilla';
import { useStore } from 'zustand';
import type { DropTarget } from './drop-rules';

export const TASK_MIME = 'application/x-quorvel-task';

export interface DragState {
  id: string | null;
  over: DropTarget | null;
}

export const dragStore = createStore<DragState>()(() => ({ id: null, over: null }));

export function useDrag<T>(selector: (state: DragState) => T): T {
  return useStore(dragStore, selector);
}

export function sameTarget(a: DropTarget | null, b: DropTarget | null): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Sets the target under the pointer (only when it changed, so rows do not redraw on every move). */
export function setOver(over: DropTarget | null): void {
  if (!sameTarget(dragStore.getState().over, over)) dragStore.setState({ over });
}

export function startDrag(event: DragEvent, id: string, summary: string): void {
  if (event.dataTransfer) {
    event.dataTransfer.setData(TASK_MIME, id);
    event.dataTransfer.setData('text/plain', summary);
    event.dataTransfer.effectAllowed = 'move';
  }
  dragStore.setState({ id, over: null });
}

export function endDrag(): void {
  dragStore.setState({ id: null, over: null });
}
