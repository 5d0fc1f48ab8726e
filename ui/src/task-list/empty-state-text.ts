// What the task list says when a view has no rows, by case, first that applies.
import type { ViewId } from '@/logic/views';

export interface EmptyStateText {
  title: string;
  body: string;
}

export function emptyStateText(view: ViewId, searching: boolean, coarsePointer: boolean): EmptyStateText {
  if (searching) return { title: 'No matching tasks', body: 'Try a different search.' };
  if (view === 'today') return { title: 'Nothing due today', body: 'Enjoy the free time — or plan ahead in Upcoming.' };
  if (view === 'upcoming') return { title: 'Nothing scheduled', body: 'Tasks with a due date show up here.' };
  if (view === 'important') return { title: 'No important tasks', body: 'Tasks with high priority show up here.' };
  if (view.startsWith('tag:')) return { title: 'No open tasks with this tag', body: 'Add one above and it gets the tag.' };
  if (view.startsWith('search:')) return { title: 'Nothing matches this search', body: 'Tasks show up here as soon as they match.' };
  return { title: 'No tasks yet', body: coarsePointer ? 'Add one above.' : 'Add one above — press N anywhere to start typing.' };
}
