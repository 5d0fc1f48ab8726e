// The list box of a view: its sections of rows (SectionRows.tsx), the row menu of the selected
// task, and the empty state when no section has a row. Drawn while nothing holds the focus (the
// window's start, a reload, the end of signing in) and no dialog is open, it takes the focus.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { ContextMenu, ContextMenuContent, ContextMenuTrigger } from '@/components/ui/context-menu';
import { useMenuReleaseGuard } from '@/components/menu-release-guard';
import { IconWarmUp } from '@/components/icon-warm-up';
import { dialogShown, focusIsLost, focusListBox } from '@/lib/focus-return';
import type { ViewSection } from '@/logic/sections';
import type { ViewId } from '@/logic/views';
import { uiStore, useUi } from '@/store/ui-store';
import { useListDrop } from '@/drag/use-list-drop';
import { EmptyState } from './EmptyState';
import { RowMenu } from './RowMenu';
import { rowElementId } from './row-positions';
import { SectionRows } from './SectionRows';
import { useRowMotion } from './use-row-motion';

export interface TaskSectionsProps {
  view: ViewId;
  /** The list box's accessible name: the view's title. */
  title: string;
  sections: readonly ViewSection[];
  listView: boolean;
  keep: ReadonlySet<string>;
  today: string;
  searching: boolean;
  onDelete(): void;
}

/**
 * The row menu opens where its row is: a press of the menu key or Shift+F10 (or a click beside the
 * rows) puts the menu at the list box's edge, so it is opened again under the selected row.
 */
function openAtRow(event: MouseEvent<HTMLDivElement>, selected: string): void {
  const row = document.getElementById(rowElementId(selected));
  if (!row) return;
  const place = row.getBoundingClientRect();
  const { clientX: x, clientY: y } = event;
  if (x >= place.left && x <= place.right && y >= place.top && y <= place.bottom) return;
  event.preventDefault();
  row.scrollIntoView({ block: 'nearest' });
  const shown = row.getBoundingClientRect();
  event.currentTarget.dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: shown.left + 32, clientY: shown.bottom }));
}

// Drawn again only when its own inputs change: a keystroke in the search field draws the field at
// once and these rows in the filtering render that follows.
export const TaskSections = memo(function TaskSections({ view, title, sections, listView, keep, today, searching, onDelete }: TaskSectionsProps) {
  const lists = useUi((s) => s.lists);
  const selectedTask = useUi((s) => (s.selectedId === null ? undefined : s.tasks[s.selectedId]));
  const box = useRef<HTMLDivElement>(null);
  // The rows learn the list box as state: their effects run before the list box's ref is set.
  const [boxElement, setBoxElement] = useState<HTMLDivElement | null>(null);
  const boxRef = useCallback((node: HTMLDivElement | null) => {
    box.current = node;
    setBoxElement(node);
  }, []);
  // Once all tasks are in: until then the frame is inert.
  const firstPart = useUi((s) => s.firstPart);
  useEffect(() => {
    if (!boxElement || firstPart) return;
    // After the focus given back by a dialog that closed as the list box was drawn (its own timer
    // runs first).
    const timer = setTimeout(() => {
      if (focusIsLost() && !dialogShown()) focusListBox();
    }, 0);
    return () => clearTimeout(timer);
  }, [boxElement, firstPart]);
  const guard = useMenuReleaseGuard();
  const shown = useRowMotion(sections, box);
  const drop = useListDrop(listView ? (sections.find((s) => s.id === 'open')?.rows ?? []) : null);

  const empty = sections.every((s) => s.rows.length === 0);
  // The selected row is always drawn: while the list box holds the focus, assistive technology
  // follows the selection through it.
  const selectedId = selectedTask?.id;
  const selectedShown = useMemo(
    () => selectedId !== undefined && sections.some((s) => s.rows.some((r) => r.task.id === selectedId)),
    [sections, selectedId],
  );

  return (
    // The list box is placed in a box of its own rather than being a flex item itself: so it is a
    // layout root, and drawing new rows while scrolling lays out the list box alone.
    <div className="relative min-h-0 flex-1">
      <ContextMenu onOpenChange={guard.onOpenChange}>
        <ContextMenuTrigger asChild>
          <div
            ref={boxRef}
            // A list box holds options alone: without rows it is a group around the empty state
            // and its button.
            role={empty ? 'group' : 'listbox'}
            aria-label={title}
            aria-activedescendant={selectedShown ? rowElementId(selectedId!) : undefined}
            tabIndex={0}
            data-slot="task-listbox"
            // Contained: drawing new rows while scrolling lays out and paints the box alone.
            // A ring inside its edge while it holds the keyboard (the task keys then act on it).
            className="absolute inset-0 overflow-y-auto px-2 pb-[calc(1.5rem+var(--banner-room,0px))] outline-none [contain:strict] [overflow-anchor:none] focus:ring-2 focus:ring-ring focus:ring-inset"
            {...drop}
            onContextMenu={(e) => {
              // No menu without a selection (a row selects itself before this runs).
              const selected = uiStore.getState().selectedId;
              if (selected === null) e.preventDefault();
              else if (e.nativeEvent.isTrusted) openAtRow(e, selected);
            }}
          >
            {empty ? (
              <EmptyState view={view} searching={searching} />
            ) : (
              <SectionRows box={boxElement} shown={shown} listView={listView} keep={keep} today={today} />
            )}
          </div>
        </ContextMenuTrigger>
        <ContextMenuContent className="w-56" {...guard.contentProps}>
          {selectedTask && (
            <RowMenu task={selectedTask} readOnly={lists.find((l) => l.id === selectedTask.listId)?.readOnly === true} lists={lists} onDelete={onDelete} />
          )}
        </ContextMenuContent>
      </ContextMenu>
      {/* The rows' icons ready before the list first scrolls to one not yet shown. */}
      <IconWarmUp />
    </div>
  );
});
