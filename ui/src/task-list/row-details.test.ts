import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { task, utcText } from '@/logic/test-tasks';
import { type RowDetail, rowDetails } from './row-details';

// Wednesday, 5 March 2025, 10:07.
const now = new Date(2025, 2, 5, 10, 7);
const list = { id: 'L1', name: 'Work', color: '#3B82F6', order: 0, readOnly: false };

describe('rowDetails', () => {
  it('lists every item in order', () => {
    const t = task({
      status: 'in-process',
      snoozedUntil: utcText(2025, 3, 6, 8),
      start: '2025-03-07',
      due: '2025-03-04',
      reminders: [{ offset: 0, related: 'due' }],
      rrule: 'FREQ=DAILY',
      description: 'notes',
      categories: ['home', 'money'],
      pending: true,
    });
    expect(rowDetails({ task: t, childCount: 3, childDone: 1, list, inConflict: true, now })).toEqual<RowDetail[]>([
      { kind: 'list', name: 'Work', color: '#3B82F6' },
      { kind: 'conflict' },
      { kind: 'snoozed', text: 'Snoozed until tomorrow 08:00' },
      { kind: 'status', text: 'In progress' },
      { kind: 'starts', text: 'Starts Friday' },
      { kind: 'due', text: 'Yesterday', tone: 'overdue' },
      { kind: 'reminders' },
      { kind: 'repeats' },
      { kind: 'children', done: 1, count: 3 },
      { kind: 'notes' },
      { kind: 'tags', text: '#home #money' },
      { kind: 'pending' },
    ]);
  });

  it.each<[string, Partial<Task>, RowDetail[]]>([
    ['nothing for a plain task', {}, []],
    ['due today in the accent colour', { due: '2025-03-05' }, [{ kind: 'due', text: 'Today', tone: 'today' }]],
    ['a time earlier today is overdue', { due: utcText(2025, 3, 5, 9) }, [{ kind: 'due', text: 'Today 09:00', tone: 'overdue' }]],
    ['a later date has no colour', { due: '2025-03-20' }, [{ kind: 'due', text: '20 Mar', tone: null }]],
    ['a completed task: due without colour, no reminder, snooze or start', {
      status: 'completed', due: '2025-03-01', reminders: [{ at: utcText(2025, 3, 1, 9) }], snoozedUntil: utcText(2025, 3, 6, 8), start: '2025-03-09',
    }, [{ kind: 'due', text: '1 Mar', tone: null }]],
    ['cancelled', { status: 'cancelled' }, [{ kind: 'status', text: 'Cancelled' }]],
    ['a snooze that has ended', { snoozedUntil: utcText(2025, 3, 5, 9) }, []],
    ['a start today is not later', { start: '2025-03-05' }, []],
  ])('%s', (_, fields, expected) => {
    expect(rowDetails({ task: task(fields), childCount: 0, childDone: 0, list: null, inConflict: false, now })).toEqual(expected);
  });

  it.each<[string[], string]>([
    [['home', 'money'], '#Home #money'],
    [['home', 'Home'], '#Home'],
    [['HOME', 'errands'], '#Home #errands'],
  ])('shows the tags %j in the sidebar\'s spelling: %s', (categories, text) => {
    const tagSpellings = new Map([['home', 'Home']]);
    const details = rowDetails({ task: task({ categories }), childCount: 0, childDone: 0, list: null, inConflict: false, now, tagSpellings });
    expect(details).toEqual([{ kind: 'tags', text }]);
  });
});
