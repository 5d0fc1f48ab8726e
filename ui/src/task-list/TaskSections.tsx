// The list box of a view: its sections with sticky headings and their rows (those near the visible
// part drawn, spacers standing in for the others), the row menu of the selected task, and the
// empty state when no section has a row.
import { useCallback, useLayoutEffect, useMemo, useRef } from 'react';
import type { TaskList } from '@/bridge/records';
import { ContextMenu, ContextMenuContent, ContextMenuTrigger } from '@/components/ui/context-menu';
import { useMenuReleaseGuard } from '@/components/menu-release-guard';
import { cn } from '@/lib/cn';
import type { ViewSection } from '@/logic/sections';
import type { ViewId } from '@/logic/views';
import { uiStore, useUi } from '@/store/ui-store';
import { EmptyState } from './EmptyState';
import { RowMenu } from './RowMenu';
import { TaskRow } from './TaskRow';
import { useRowMotion } from './use-row-motion';
import { useCoarsePointer } from '@/lib/use-media-query';
import { useListDrop } from '@/drag/use-list-drop';
import { useDrag } from '@/drag/drag-store';
import { drawnWithGaps } from './row-gaps';
import { assignSlots, noSlots } from './row-slots';
import { useRowWindow } from './use-row-window';
import { rowShape } from './row-shape';
import type { ShownRow } from './row-motion';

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

export function TaskSections({ view, title, sections, listView, keep, today, searching, onDelete }: TaskSectionsProps) {
  const lists = useUi((s) => s.lists);
  const collapsed = useUi((s) => s.collapsed);
  const conflicts = useUi((s) => s.conflicts);
  const selectedId = useUi((s) => s.selectedId);
  const selectedTask = useUi((s) => (s.selectedId === null ? undefined : s.tasks[s.selectedId]));
  const box = useRef<HTMLDivElement>(null);
  const guard = useMenuReleaseGuard();
  const shown = useRowMotion(sections, box);
  const dragged = useDrag((s) => s.id);
  // Only the rows near the visible part are drawn; the selected and the dragged row always are.
  // The selected row is scrolled into view at the nearest edge.
  const listsById = useMemo(() => new Map<string, TaskList>(lists.map((l) => [l.id, l])), [lists]);
  const conflictIds = useMemo(() => new Set(conflicts.map((c) => c.id)), [conflicts]);
  const shapeOf = useCallback((shown: ShownRow) => rowShape(shown.row, !listView, conflictIds.has(shown.row.task.id)), [listView, conflictIds]);
  const rowWindow = useRowWindow(box, shown, [selectedId, dragged], selectedId, shapeOf);
  const coarse = useCoarsePointer();
  const drop = useListDrop(listView ? (sections.find((s) => s.id === 'open')?.rows ?? []) : null);

  const empty = sections.every((s) => s.rows.length === 0);

  // The drawn rows' parts, and their element keys: a row newly drawn takes over the elements of one
  // no longer drawn (worked out from the keys last drawn, kept once drawn).
  const parts = shown.map(({ rows }, sectionIndex) => drawnWithGaps(rows.length, rowWindow.drawn[sectionIndex], rowWindow.layout.sections[sectionIndex].tops));
  const slots = useRef(noSlots());
  const drawnSlots = assignSlots(
    slots.current,
    parts.flatMap((sectionParts, sectionIndex) => sectionParts.flatMap((part) => (part.gap ? [] : [shown[sectionIndex].rows[part.index].row.task.id]))),
  );
  useLayoutEffect(() => {
    slots.current = drawnSlots;
  });

  return (
    // The list box is placed in a box of its own rather than being a flex item itself: so it is a
    // layout root, and drawing new rows while scrolling lays out the list box alone.
    <div className="relative min-h-0 flex-1">
      <ContextMenu onOpenChange={guard.onOpenChange}>
        <ContextMenuTrigger asChild>
          <div
            ref={box}
            role="listbox"
            aria-label={title}
            tabIndex={0}
            data-slot="task-listbox"
            // Contained: drawing new rows while scrolling lays out and paints the box alone.
            className="absolute inset-0 overflow-y-auto px-2 pb-6 outline-none [contain:strict] [overflow-anchor:none]"
            {...drop}
            onContextMenu={(e) => {
              // No menu without a selection (a row selects itself before this runs).
              if (uiStore.getState().selectedId === null) e.preventDefault();
            }}
          >
            {empty ? (
              <EmptyState view={view} searching={searching} />
            ) : (
              shown.map(({ section, rows }, sectionIndex) => (
                <div key={section.id} role="group" aria-label={section.title ?? undefined} data-section={section.id}>
                  {section.title !== null && (
                    <div
                      role="presentation"
                      data-slot="section-heading"
                      data-tone={section.tone}
                      className={cn(
                        // Opaque, without a backdrop filter: the page scrolls under it a screen a frame.
                        'sticky top-0 z-10 flex items-center gap-2 bg-background px-2 pt-3 pb-1 text-xs font-semibold',
                        section.tone === 'danger' ? 'text-destructive' : 'text-muted-foreground',
                      )}
                    >
                      <span>{section.title}</span>
                      <span className="font-normal tabular-nums">{section.rows.length}</span>
                    </div>
                  )}
                  {parts[sectionIndex].map((part, partIndex) => {
                    // Spacers by place: the first and the last stay the same elements.
                    if (part.gap) return <div key={partIndex === 0 ? 'gap-first' : partIndex === parts[sectionIndex].length - 1 ? 'gap-last' : `gap-${part.from}`} aria-hidden data-slot="row-spacer" style={{ height: part.height }} />;
                    const { row, leaving } = rows[part.index];
                    const list = listsById.get(row.task.listId);
                    return (
                      <TaskRow
                        key={drawnSlots.keys.get(row.task.id)}
                        task={row.task}
                        depth={row.depth}
                        childCount={row.childCount}
                        childDone={row.childDone}
                        hasVisibleChildren={row.hasVisibleChildren}
                        collapsed={collapsed[row.task.uid] === true}
                        selected={!leaving && row.task.id === selectedId}
                        listName={listView ? null : (list?.name ?? null)}
                        listColor={listView ? null : (list?.color ?? null)}
                        readOnly={list?.readOnly === true}
                        justCompleted={keep.has(row.task.id)}
                        inConflict={conflictIds.has(row.task.id)}
                        leaving={leaving}
                        today={today}
                        draggable={!coarse && list?.readOnly === false}
                      />
                    );
                  })}
                </div>
              ))
            )}
          </div>
        </ContextMenuTrigger>
        <ContextMenuContent className="w-56" {...guard.contentProps}>
          {selectedTask && (
            <RowMenu task={selectedTask} readOnly={listsById.get(selectedTask.listId)?.readOnly === true} lists={lists} onDelete={onDelete} />
          )}
        </ContextMenuContent>
      </ContextMenu>
    </div>
  );
}
