// The list box as a drop zone: over a row of the open section the pointer's band picks the
// position; over the empty part below the rows the drop goes after the last top-level row.
import { useMemo } from 'react';
import type { DragEvent } from 'react';
import type { SectionRow } from '@/logic/rows';
import { dropTaskOnRow } from './apply-drop';
import { dragStore, endDrag, setOver } from './drag-store';
import { type DropTarget, emptyAreaTarget, rowDropPosition } from './drop-rules';

export interface ListDropHandlers {
  onDragOver?(event: DragEvent<HTMLElement>): void;
  onDragLeave?(event: DragEvent<HTMLElement>): void;
  onDrop?(event: DragEvent<HTMLElement>): void;
}

function targetAt(event: DragEvent<HTMLElement>, rows: readonly SectionRow[], draggedId: string): DropTarget | null {
  const element = (event.target as Element).closest<HTMLElement>('[data-task-id]');
  if (element) {
    const id = element.dataset.taskId!;
    const row = rows.find((r) => r.task.id === id);
    if (!row || id === draggedId || !element.closest('[data-section="open"]')) return null;
    const box = element.getBoundingClientRect();
    return { kind: 'row', id, pos: rowDropPosition(event.clientY - box.top, box.height) };
  }
  // Only the empty part of the list box below the sections stands for the last row.
  if ((event.target as Element).closest('[data-section]')) return null;
  const rowsBox = event.currentTarget.querySelector('[data-section="open"]')?.getBoundingClientRect();
  if (rowsBox && event.clientY < rowsBox.bottom) return null;
  return emptyAreaTarget(rows, draggedId);
}

/** Handlers for the list box; none outside list views (`rows` null). */
export function useListDrop(rows: readonly SectionRow[] | null): ListDropHandlers {
  return useMemo(() => {
    if (rows === null) return {};
    return {
      onDragOver(event) {
        const id = dragStore.getState().id;
        const target = id === null ? null : targetAt(event, rows, id);
        setOver(target);
        if (target) {
          event.preventDefault();
          event.dataTransfer.dropEffect = 'move';
        }
      },
      onDragLeave(event) {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setOver(null);
      },
      onDrop(event) {
        const { id, over } = dragStore.getState();
        event.preventDefault();
        endDrag();
        if (id !== null && over?.kind === 'row') dropTaskOnRow(id, over, rows);
      },
    };
  }, [rows]);
}
