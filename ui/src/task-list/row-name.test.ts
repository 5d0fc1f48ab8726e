import { describe, expect, it } from 'vitest';
import type { RowDetail } from './row-details';
import { type RowNameInput, rowName } from './row-name';

const plain: RowNameInput = { title: 'Plan the trip', completed: false, cancelled: false, parent: false, collapsed: false, details: [], priority: 'none' };

describe('rowName', () => {
  it.each<[Partial<RowNameInput>, string]>([
    [{}, 'Plan the trip'],
    [{ parent: true, details: [{ kind: 'children', done: 0, count: 1 }] }, 'Plan the trip, subtasks shown, 0 of 1 done'],
    [{ parent: true, collapsed: true, details: [{ kind: 'children', done: 2, count: 3 }] }, 'Plan the trip, subtasks hidden, 2 of 3 done'],
    [{ completed: true, details: [{ kind: 'due', text: '1 Mar', tone: null }] }, 'Plan the trip, done, 1 Mar'],
    // The detail line's "Cancelled" is not said twice.
    [{ completed: true, cancelled: true, details: [{ kind: 'status', text: 'Cancelled' }] }, 'Plan the trip, cancelled'],
    [
      {
        details: [
          { kind: 'list', name: 'Work', color: null },
          { kind: 'conflict' },
          { kind: 'status', text: 'In progress' },
          { kind: 'reminders' },
          { kind: 'repeats' },
          { kind: 'notes' },
          { kind: 'tags', text: '#home' },
          { kind: 'pending' },
        ] satisfies RowDetail[],
        priority: 'high',
      },
      'Plan the trip, Work, Changed on two devices, In progress, Has reminders, Repeats, Has notes, #home, Waiting to sync, high priority',
    ],
  ])('%j reads "%s"', (fields, expected) => {
    expect(rowName({ ...plain, ...fields })).toBe(expected);
  });
});
