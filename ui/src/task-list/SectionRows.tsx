// The sections of the list box with their sticky headings and rows: those near the visible part
// drawn, spacers standing in for the others. Scrolling draws this part alone again.
import { useCallback, useLayoutEffect, useMemo, useRef, type ReactElement } from 'react';
import type { TaskList } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { useUi } from '@/store/ui-store';
import { useCoarsePointer } from '@/lib/use-media-query';
import { useDrag } from '@/drag/drag-store';
import type { DropPosition } from '@/drag/drop-rules';
import { TaskRow, type TaskRowProps } from './TaskRow';
import { drawnWithGaps } from './row-gaps';
import { assignSlots, noSlots } from './row-slots';
import { useRowWindow } from './use-row-window';
import { rowShape } from './row-shape';
import { rowPositions } from './row-positions';
import type { ShownRow, ShownSection } from './row-motion';

export interface SectionRowsProps {
  /** The list box that scrolls the rows (null until it is drawn). */
  box: HTMLDivElement | null;
  shown: readonly ShownSection[];
  listView: boolean;
  keep: ReadonlySet<string>;
  today: string;
}

export function SectionRows({ box, shown, listView, keep, today }: SectionRowsProps) {
  const lists = useUi((s) => s.lists);
  const collapsed = useUi((s) => s.collapsed);
  const conflicts = useUi((s) => s.conflicts);
  const selectedId = useUi((s) => s.selectedId);
  // Only the first screen's part of the data is in: a section's count is not known yet (no count
  // is drawn rather than a wrong one).
  const firstPart = useUi((s) => s.firstPart);
  const dragged = useDrag((s) => s.id);
  // The row a dragged task is over and the mark it shows there, as one text that compares by value
  // (one subscription for the list rather than one a row).
  const dropOver = useDrag((s) => (s.over?.kind === 'row' ? `${s.over.pos}:${s.over.id}` : null));
  const dropSplit = dropOver === null ? -1 : dropOver.indexOf(':');
  const dropRowId = dropOver === null ? null : dropOver.slice(dropSplit + 1);
  const dropPos = dropOver === null ? null : (dropOver.slice(0, dropSplit) as DropPosition);
  const coarse = useCoarsePointer();
  // Only the rows near the visible part are drawn; the selected and the dragged row always are.
  // The selected row is scrolled into view at the nearest edge.
  const listsById = useMemo(() => new Map<string, TaskList>(lists.map((l) => [l.id, l])), [lists]);
  const conflictIds = useMemo(() => new Set(conflicts.map((c) => c.id)), [conflicts]);
  const shapeOf = useCallback((row: ShownRow) => rowShape(row.row, !listView, conflictIds.has(row.row.task.id)), [listView, conflictIds]);
  const boxRef = useMemo(() => ({ current: box }), [box]);
  // The row to bring into view: the one selected or added last (an added row is drawn wherever it
  // is, so it can be scrolled to by its place).
  const added = useUi((s) => s.revealId);
  const last = useRef({ selectedId, added, reveal: selectedId });
  if (last.current.added !== added) last.current = { selectedId, added, reveal: added };
  else if (last.current.selectedId !== selectedId) last.current = { selectedId, added, reveal: selectedId };
  const reveal = last.current.reveal;
  const rowWindow = useRowWindow(boxRef, shown, [selectedId, dragged, reveal], reveal, shapeOf);
  const positions = useMemo(() => rowPositions(shown), [shown]);

  // The drawn rows' parts, and their element keys: a row newly drawn takes over the elements of one
  // no longer drawn (worked out from the keys last drawn, kept once drawn).
  const parts = shown.map(({ rows }, sectionIndex) => drawnWithGaps(rows.length, rowWindow.drawn[sectionIndex], rowWindow.layout.sections[sectionIndex].tops));
  const drawnKeys: string[] = [];
  parts.forEach((sectionParts, sectionIndex) => {
    for (const part of sectionParts) if (!part.gap) drawnKeys.push(shown[sectionIndex].rows[part.index].row.task.id);
  });
  const slots = useRef(noSlots());
  const drawnSlots = assignSlots(slots.current, drawnKeys);
  useLayoutEffect(() => {
    slots.current = drawnSlots;
  });
  // The last element made for each element key (as many as rows were ever drawn at once).
  const madeRows = useRef(new Map<string, ReactElement<TaskRowProps>>());

  return shown.map(({ section, rows }, sectionIndex) => (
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
          {!firstPart && <span className="font-normal tabular-nums">{section.rows.length}</span>}
        </div>
      )}
      {parts[sectionIndex].map((part, partIndex) => {
        // Spacers by place: the first and the last stay the same elements.
        if (part.gap) return <div key={partIndex === 0 ? 'gap-first' : partIndex === parts[sectionIndex].length - 1 ? 'gap-last' : `gap-${part.from}`} aria-hidden data-slot="row-spacer" style={{ height: part.height }} />;
        const { row, leaving } = rows[part.index];
        const list = listsById.get(row.task.listId);
        const key = drawnSlots.keys.get(row.task.id)!;
        const selected = !leaving && row.task.id === selectedId;
        const listName = listView ? null : (list?.name ?? null);
        const listColor = listView ? null : (list?.color ?? null);
        const readOnly = list?.readOnly === true;
        const draggable = !coarse && list?.readOnly === false;
        const isCollapsed = collapsed[row.task.uid] === true;
        const justCompleted = keep.has(row.task.id);
        const inConflict = conflictIds.has(row.task.id);
        const isDragged = row.task.id === dragged;
        const dropAt = row.task.id === dropRowId ? dropPos : null;
        const place = positions[sectionIndex].places[part.index];
        const placeCount = firstPart ? undefined : positions[sectionIndex].count;
        // A row drawn again from the same inputs gets its element of the last drawing back: React
        // passes over an element it has seen without comparing its props, and a scroll step that
        // keeps most rows drawn makes no props for them.
        const last = madeRows.current.get(key)?.props;
        if (
          last &&
          last.task === row.task &&
          last.depth === row.depth &&
          last.childCount === row.childCount &&
          last.childDone === row.childDone &&
          last.hasVisibleChildren === row.hasVisibleChildren &&
          last.collapsed === isCollapsed &&
          last.selected === selected &&
          last.listName === listName &&
          last.listColor === listColor &&
          last.readOnly === readOnly &&
          last.justCompleted === justCompleted &&
          last.inConflict === inConflict &&
          last.leaving === leaving &&
          last.today === today &&
          last.draggable === draggable &&
          last.dragged === isDragged &&
          last.dropAt === dropAt &&
          last.place === place &&
          last.placeCount === placeCount
        )
          return madeRows.current.get(key)!;
        const element = (
          <TaskRow
            key={key}
            task={row.task}
            depth={row.depth}
            childCount={row.childCount}
            childDone={row.childDone}
            hasVisibleChildren={row.hasVisibleChildren}
            collapsed={isCollapsed}
            selected={selected}
            listName={listName}
            listColor={listColor}
            readOnly={readOnly}
            justCompleted={justCompleted}
            inConflict={inConflict}
            leaving={leaving}
            today={today}
            draggable={draggable}
            dragged={isDragged}
            dropAt={dropAt}
            place={place}
            placeCount={placeCount}
          />
        );
        madeRows.current.set(key, element);
        return element;
      })}
    </div>
  ));
}
