import { describe, expect, it } from 'vitest';
import { flatRows } from '@/logic/rows';
import { task } from '@/logic/test-tasks';
import { rowShape } from './row-shape';

describe('rowShape', () => {
  it.each<[string, Parameters<typeof task>[0], boolean, boolean, 0 | 1]>([
    ['a bare task', {}, false, false, 0],
    ['outside a list view (the list shows)', {}, true, false, 1],
    ['in conflict', {}, false, true, 1],
    ['due', { due: '2026-03-01' }, false, false, 1],
    ['with notes', { description: 'x' }, false, false, 1],
    ['tagged', { categories: ['home'] }, false, false, 1],
    ['in progress', { status: 'in-process' }, false, false, 1],
    ['a reminder on a completed task', { status: 'completed', completed: true, reminders: [{ at: '2026-01-01T08:00:00Z' }] }, false, false, 0],
  ])('%s', (_name, fields, listShown, inConflict, shape) => {
    const [row] = flatRows([task({ id: 'a', ...fields })], []);
    expect(rowShape(row, listShown, inConflict)).toBe(shape);
  });
});
