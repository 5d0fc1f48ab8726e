import { describe, expect, it } from 'vitest';
import { task } from '@/logic/test-tasks';
import { renamedCategories, tagNameOf, withoutTag } from './tags';
import { list, makeStore, snapshot, started } from './test-support';

describe('tag transforms', () => {
  it.each([
    [['work', 'Home'], 'work', 'home', ['home']],
    [['a', 'WORK', 'b'], 'work', 'Work', ['a', 'Work', 'b']],
    [['x', 'Work', 'work'], 'work', 'y', ['x', 'y']],
  ])('rename %j: %s → %s', (categories, old, name, expected) => {
    expect(renamedCategories(categories, old, name)).toEqual(expected);
  });

  it.each([
    ['#Work ', 'Work'],
    ['  ##x', '#x'],
    [' # ', ''],
  ])('the typed name %j reads %j', (typed, name) => {
    expect(tagNameOf(typed)).toBe(name);
  });

  it('removal drops every spelling', () => {
    expect(withoutTag(['a', 'Work', 'WORK', 'b'], 'work')).toEqual(['a', 'b']);
  });
});

describe('saved searches', () => {
  it('saving trims, names a blank name after its query, stores it and shows it', () => {
    const t = makeStore();
    t.store.getState().saveSearch('  ', ' #work !1 ');
    const [saved] = t.store.getState().savedSearches;
    expect(saved).toEqual({ id: '00000000-0000-4000-8000-000000000001', name: '#work !1', query: '#work !1' });
    expect(t.store.getState().view).toBe(`search:${saved!.id}`);
    expect(JSON.parse(t.storage.getItem('quorvel-saved-searches')!)).toEqual([saved]);
  });

  it('updating keeps the view; deleting the shown one returns to Today', () => {
    const t = makeStore();
    t.store.getState().saveSearch('Urgent', '!1');
    const id = t.store.getState().savedSearches[0]!.id;
    t.store.getState().updateSavedSearch(id, ' ', ' due:today ');
    expect(t.store.getState().savedSearches).toEqual([{ id, name: 'due:today', query: 'due:today' }]);
    expect(t.store.getState().view).toBe(`search:${id}`);
    t.store.getState().deleteSavedSearch(id);
    expect(t.store.getState().savedSearches).toEqual([]);
    expect(t.store.getState().view).toBe('today');
    expect(t.storage.getItem('quorvel-saved-searches')).toBe('[]');
  });
});

describe('renameTag and removeTag', () => {
  const lists = [list('L1'), list('RO', { readOnly: true })];
  const tasks = () => [
    task({ id: 'a', categories: ['work', 'Home'] }),
    task({ id: 'b', categories: ['WORK'] }),
    task({ id: 'c', categories: ['work'], listId: 'RO' }),
    task({ id: 'd', categories: ['other'] }),
  ];

  it('renames in one update_tasks over writable tasks and follows the tag view', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists, tasks: tasks() }));
    t.store.getState().setView('tag:Work');
    void t.store.getState().renameTag('work', ' #home ');
    expect(t.fake.callsOf('update_tasks')).toHaveLength(1);
    expect(t.fake.next('update_tasks').args).toStrictEqual({
      updates: [
        { id: 'a', patch: { categories: ['home'] } },
        { id: 'b', patch: { categories: ['home'] } },
      ],
    });
    expect(t.store.getState().view).toBe('tag:home');
  });

  it.each([
    ['', 'nothing typed'],
    ['#work', 'the same tag'],
  ])('does nothing for %j (%s)', async (typed) => {
    const t = makeStore();
    await started(t, snapshot(1, { lists, tasks: tasks() }));
    await t.store.getState().renameTag('work', typed);
    expect(t.fake.callsOf('update_tasks')).toEqual([]);
  });

  it('a change of letter case alone is a rename', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists, tasks: tasks() }));
    void t.store.getState().renameTag('work', 'Work');
    expect(t.fake.next('update_tasks').args.updates).toHaveLength(2);
  });

  it('removes every spelling from writable tasks and leaves the tag view for Today', async () => {
    const t = makeStore();
    await started(t, snapshot(1, { lists, tasks: tasks() }));
    t.store.getState().setView('tag:work');
    void t.store.getState().removeTag('Work');
    expect(t.fake.next('update_tasks').args).toStrictEqual({
      updates: [
        { id: 'a', patch: { categories: ['Home'] } },
        { id: 'b', patch: { categories: [] } },
      ],
    });
    expect(t.store.getState().view).toBe('today');
  });
});
