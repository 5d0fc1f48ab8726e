// The task list screen: the header, the add bar, and the view's sections of rows, built from the
// store's tasks and the view's preferences (and rebuilt when the date changes).
import { useCallback, useDeferredValue, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { bindingsOf } from '@/actions/action';
import { selectedTask } from '@/actions/list-moves';
import { listAction, listActions, taskActions } from '@/actions/page-actions';
import { orderView, orderViewAfter, viewSections } from '@/logic/sections';
import { viewCount, viewPart } from '@/logic/views';
import type { KeyBinding } from '@/keyboard/keys';
import { useKeyBindings } from '@/keyboard/use-key-bindings';
import { focusIsLost, focusListBox } from '@/lib/focus-return';
import { sameDepsBut, useKeptMemo, useKeptUpdate } from '@/lib/use-kept-memo';
import { useUi } from '@/store/ui-store';
import { useDrawnTasks } from '@/store/use-drawn-tasks';
import { replacedInValues } from '@/store/task-edits';
import { taskValues } from '@/store/task-values';
import { AddBar } from '@/add-bar/AddBar';
import { useTagCounts, useViewCount } from '@/sidebar/use-sidebar-counts';
import { viewSubtitle, viewTitle } from './header-text';
import type { MoreOptionsTarget } from './MoreOptionsMenu';
import { TaskListHeader } from './TaskListHeader';
import { TaskSections } from './TaskSections';
import { TagSpellingsContext, useTagSpellingMap } from './tag-spellings';
import { useDayTick } from './use-day-tick';
import { useHeldSections, useWorkedOn } from './use-held-sections';
import { useFirstScreenRecord } from './use-first-screen-record';
import { useJustCompleted } from './use-just-completed';

/**
 * The binding, pressed while nothing holds the focus, first gives it to the list box: assistive
 * technology follows the selection only through the list box's active descendant.
 */
function claimingFocus(binding: KeyBinding): KeyBinding {
  return {
    ...binding,
    handler(event) {
      if (focusIsLost()) focusListBox();
      binding.handler(event);
    },
  };
}

export function TaskListView() {
  const view = useUi((s) => s.view);
  // A snapshot that came by itself is drawn in a render that yields to the page now and then.
  const tasks = useDrawnTasks();
  const lists = useUi((s) => s.lists);
  // A keystroke in the search field draws the field first; the list filters in a render of its own
  // that the next keystroke may interrupt.
  const search = useDeferredValue(useUi((s) => s.search));
  const showCompleted = useUi((s) => s.showCompleted);
  const collapsed = useUi((s) => s.collapsed);
  const savedSearches = useUi((s) => s.savedSearches);
  const sort = useUi((s) => s.sorts[s.view] ?? 'smart');
  const today = useDayTick();
  // Only the first screen's part of the data is in: no count over all tasks, no keys.
  const firstPart = useUi((s) => s.firstPart);
  const keep = useJustCompleted(tasks);

  const all = taskValues(tasks);
  // Sorted and grouped once per change of the tasks or the view's preferences; a search keystroke
  // only filters those ordered groups.
  // An edit of a few tasks brings the view ordered last up to date where each keeps its place.
  const ordered = useKeptUpdate(
    () => orderView(view, all, { showCompleted, collapsed, sort, lists, savedSearches, keep, now: new Date() }),
    (before, deps) => {
      if (!sameDepsBut(deps, [view, all, showCompleted, collapsed, sort, lists, savedSearches, keep, today], 1)) return null;
      const replaced = replacedInValues(before.tasks, all);
      return replaced === null ? null : orderViewAfter(before, all, replaced);
    },
    // `today` orders the view again when the date changes.
    [view, all, showCompleted, collapsed, sort, lists, savedSearches, keep, today],
  );
  const fresh = useKeptMemo(() => viewSections(ordered, search), [ordered, search]);
  // While the user works on the list, a synchronisation's new order waits (see held-order.ts).
  const [screen, setScreen] = useState<HTMLElement | null>(null);
  const workedOn = useWorkedOn(screen);
  const sections = useHeldSections(fresh, all, [view, showCompleted, collapsed, sort, lists, savedSearches, keep, today, search], workedOn);
  useFirstScreenRecord(view, sections, search.trim() !== '');

  const listId = viewPart(view, 'list:');
  const list = listId === null ? undefined : lists.find((l) => l.id === listId);
  const readOnly = list?.readOnly === true;
  const title = useMemo(() => viewTitle(view, lists, savedSearches), [view, lists, savedSearches]);
  // The sidebar's number for the view; while searching, that count of the tasks that match, once
  // per search text, not at each keystroke's drawing of the search field.
  const viewTotal = useViewCount(view);
  const searching = search.trim() !== '';
  const searched = useKeptMemo(
    () => (firstPart || !searching ? null : viewCount(view, all, new Date(), { lists, savedSearches }, search)),
    // `today`: a task due today becomes overdue, or a waiting one starts, when the date changes.
    [firstPart, searching, view, all, lists, savedSearches, search, today],
  );
  const openCount = firstPart ? null : (searched ?? viewTotal);
  const tagSpellings = useTagSpellingMap(useTagCounts());
  const subtitle = viewSubtitle({ view, savedSearches, count: openCount, readOnly, now: new Date() });
  const moreOptions = useMemo<MoreOptionsTarget | null>(() => {
    if (list) return { kind: 'list', list };
    const tag = viewPart(view, 'tag:');
    if (tag !== null) return { kind: 'tag', tag };
    const searchId = viewPart(view, 'search:');
    const saved = searchId === null ? undefined : savedSearches.find((s) => s.id === searchId);
    return saved ? { kind: 'search', search: saved } : null;
  }, [list, view, savedSearches]);

  // The list's keys: its selection's actions, then those of the selected task.
  const bindings = useMemo(() => [...bindingsOf(listActions, () => sections), ...bindingsOf(taskActions, selectedTask)].map(claimingFocus), [sections]);
  useKeyBindings(bindings, !firstPart);
  const deleteSelected = useCallback(() => listAction('delete').run(sections), [sections]);
  // The header's handler reads the sections shown when it runs: a new set of sections (an edit of
  // a task in the view) leaves the header as it is.
  const shown = useRef(sections);
  useLayoutEffect(() => {
    shown.current = sections;
  }, [sections]);
  const leaveSearch = useCallback(() => listAction('select-next').run(shown.current), []);

  return (
    <section ref={setScreen} data-slot="task-list" aria-label={title.text} className="flex h-full min-h-0 flex-col">
      <TaskListHeader
        view={view}
        title={title}
        subtitle={subtitle}
        sort={sort}
        listView={listId !== null}
        moreOptions={moreOptions}
        onLeaveSearch={leaveSearch}
      />
      {!readOnly && <AddBar />}
      <TagSpellingsContext.Provider value={tagSpellings}>
        <TaskSections
          view={view}
          title={title.text}
          sections={sections}
          listView={listId !== null}
          keep={keep}
          today={today}
          searching={searching}
          onDelete={deleteSelected}
        />
      </TagSpellingsContext.Provider>
    </section>
  );
}
