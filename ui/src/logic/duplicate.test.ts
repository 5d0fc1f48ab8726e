import { describe, expect, it } from 'vitest';
import { duplicateOf } from './duplicate';
import { task } from './test-tasks';

describe('duplicateOf', () => {
  it('copies the content exactly and leaves status, plan, snooze and order behind', () => {
    const original = task({
      summary: 'Pay rent',
      description: 'IBAN in notes',
      status: 'in-process',
      priority: 5,
      due: '2026-03-05T08:00:00Z',
      start: '2026-03-01',
      categories: ['home', 'money'],
      parentUid: 'P',
      rrule: 'FREQ=MONTHLY',
      reminders: [{ offset: -600, related: 'due' }, { at: '2026-03-04T18:00:00Z' }],
      planned: '2026-03-04T09:00:00Z',
      plannedMinutes: 30,
      snoozedUntil: '2026-03-02T08:00:00Z',
      sortOrder: 4096,
    });
    expect(duplicateOf(original)).toStrictEqual({
      summary: 'Pay rent',
      description: 'IBAN in notes',
      priority: 5,
      due: '2026-03-05T08:00:00Z',
      start: '2026-03-01',
      categories: ['home', 'money'],
      parentUid: 'P',
      rrule: 'FREQ=MONTHLY',
      reminders: [{ offset: -600, related: 'due' }, { at: '2026-03-04T18:00:00Z' }],
    });
  });

  it('sends null for empty notes and absent fields', () => {
    expect(duplicateOf(task({ summary: 'x' }))).toStrictEqual({
      summary: 'x',
      description: null,
      priority: 0,
      due: null,
      start: null,
      categories: [],
      parentUid: null,
      rrule: null,
      reminders: [],
    });
  });
});
