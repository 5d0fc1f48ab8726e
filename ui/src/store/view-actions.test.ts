import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { task } from '@/logic/test-tasks';
import { local } from '@/logic/test-zone';
import { changes, list, makeStore, snapshot, started } from './test-support';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(local(2026, 6, 10, 9, 30));
});
afterEach(() => vi.useRealTimers());

describe('view state', () => {
  it('setView stores the view and clears selection, detail, drawer and search', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { tasks: [task({ id: 'a' })] }));
    t.store.setState({ selectedId: 'a', detailOpen: true, drawerOpen: true, search: 'x' });
    t.store.getState().setView('all');
    expect(t.store.getState()).toMatchObject({ view: 'all', selectedId: null, detailOpen: false, drawerOpen: false, search: '' });
    expect(t.storage.getItem('quorvel-view')).toBe('"all"');
  });

  it('select with an id only selects; with null it also closes the detail', () => {
    const t = makeStore();
    t.store.getState().openDetail('a');
    t.store.getState().select('b');
    expect(t.store.getState()).toMatchObject({ selectedId: 'b', detailOpen: true });
    t.store.getState().select(null);
    expect(t.store.getState()).toMatchObject({ selectedId: null, detailOpen: false });
  });

  it('showCompleted and sidebarOpen are stored, nothing else', () => {
    const t = makeStore();
    t.store.getState().setShowCompleted(true);
    t.store.getState().setSidebarOpen(false);
    t.store.getState().setPaletteOpen(true);
    expect(t.store.getState()).toMatchObject({ showCompleted: true, sidebarOpen: false, paletteOpen: true });
    expect(t.storage.getItem('quorvel-show-completed')).toBe('true');
    expect(t.storage.getItem('quorvel-sidebar')).toBe('false');
    expect(t.storage.length).toBe(2);
  });

  it('toggleCollapsed and setSort keep their keys', () => {
    const t = makeStore();
    t.store.getState().toggleCollapsed('u1');
    expect(t.storage.getItem('quorvel-collapsed')).toBe('{"u1":true}');
    t.store.getState().toggleCollapsed('u1');
    expect(t.store.getState().collapsed).toEqual({});
    expect(t.store.getState().sortFor('today')).toBe('smart');
    t.store.getState().setSort('today', 'title');
    expect(t.store.getState().sortFor('today')).toBe('title');
    expect(t.storage.getItem('quorvel-sorts')).toBe('{"today":"title"}');
  });
});

describe('openTask', () => {
  const lists = [list('L1'), list('L2')];
  it('a completed task of another list switches to its list, shows completed tasks and opens it', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists, tasks: [task({ id: 'a', listId: 'L2', status: 'completed', completedAt: '2026-06-01T10:00:00Z' })] }));
    t.store.setState({ search: 'x', drawerOpen: true });
    t.store.getState().openTask('a');
    expect(t.store.getState()).toMatchObject({ view: 'list:L2', search: '', showCompleted: true, selectedId: 'a', detailOpen: true, drawerOpen: false });
    expect(t.storage.getItem('quorvel-view')).toBe('"list:L2"');
    expect(t.storage.getItem('quorvel-show-completed')).toBe('true');
  });

  it('a task of the current view keeps the view and the search', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists, tasks: [task({ id: 'a', due: '2026-06-10' })] }));
    t.store.setState({ search: 'x' });
    t.store.getState().openTask('a');
    expect(t.store.getState()).toMatchObject({ view: 'today', search: 'x', selectedId: 'a' });
  });

  it('an unknown id does nothing', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists }));
    t.store.getState().openTask('nope');
    expect(t.store.getState().selectedId).toBeNull();
  });
});

describe('defaultListId', () => {
  const lists = [list('ro', { readOnly: true, order: 0 }), list('w1', { order: 1 }), list('w2', { order: 2 })];
  it.each([
    ['the writable list of the view', 'list:w2', null, 'w2'],
    ['not a read-only view list', 'list:ro', null, 'w1'],
    ['the stored list', 'today', '"w2"', 'w2'],
    ['not a stored read-only list', 'today', '"ro"', 'w1'],
    ['not a stored list that is gone', 'today', '"gone"', 'w1'],
  ])('%s', async (_name, view, stored, expected) => {
    const t = makeStore(stored ? { 'quorvel-default-list': stored } : {});
    await started(t, snapshot(1, { lists }));
    t.store.setState({ view });
    expect(t.store.getState().defaultListId()).toBe(expected);
  });

  it('none without a writable list', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists: [list('ro', { readOnly: true })] }));
    expect(t.store.getState().defaultListId()).toBeNull();
  });
});

describe('lists', () => {
  it('createList opens the new list; a refusal rejects to the caller', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    const creating = t.store.getState().createList('Home', '#FF0000FF');
    expect(t.fake.next('create_list').args).toStrictEqual({ name: 'Home', color: '#FF0000FF' });
    await t.fake.answer('create_list', changes(1, 2, { lists: [list('L1'), list('/new/', { name: 'Home' })] }));
    await creating;
    expect(t.store.getState().view).toBe('list:/new/');
    const refused = t.store.getState().createList('', null);
    await t.fake.fail('create_list', 'A list needs a name');
    await expect(refused).rejects.toThrow('A list needs a name');
  });

  it('createList opens the new list also when its event comes before the answer', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    const creating = t.store.getState().createList('Home', null);
    const both = changes(1, 2, { lists: [list('L1'), list('/new/', { name: 'Home' })] });
    await t.events.emit('changes', both);
    await t.fake.answer('create_list', both);
    await creating;
    expect(t.store.getState().view).toBe('list:/new/');
  });

  it('deleteList of the shown list returns to Today; a failure is a toast', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists: [list('L1'), list('L2')] }));
    t.store.getState().setView('list:L2');
    const deleting = t.store.getState().deleteList('L2');
    await t.fake.answer('delete_list', changes(1, 2, { lists: [list('L1')] }));
    await deleting;
    expect(t.store.getState().view).toBe('today');
    const failing = t.store.getState().deleteList('L1');
    await t.fake.fail('delete_list', 'The server refused');
    await failing;
    expect(t.toasts.titles()).toEqual(['The server refused']);
  });

  it('updateList sends name and colour as given', async () => {
    const t = makeStore();
    await started(t, snapshot(1));
    const updating = t.store.getState().updateList('L1', null, '#00FF00FF');
    expect(t.fake.next('update_list').args).toStrictEqual({ id: 'L1', name: null, color: '#00FF00FF' });
    await t.fake.answer('update_list', changes(1, 2));
    await updating;
    expect(t.store.getState().revision).toBe(2);
  });
});
