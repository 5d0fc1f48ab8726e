import { describe, expect, it } from 'vitest';
import { matchesKeys, type KeyPress } from '@/keyboard/keys';
import type { PageAction } from './action';
import { listActions, taskActions, windowActions } from './page-actions';

/** The press a binding's keys describe (letters and named keys as a KeyboardEvent names them). */
function pressOf(keys: string): KeyPress {
  const parts = keys.split('+');
  const key = parts.pop() ?? '';
  const named: Record<string, string> = { space: ' ', esc: 'Escape' };
  return {
    key: named[key] ?? key,
    ctrlKey: parts.includes('mod'),
    metaKey: false,
    altKey: parts.includes('alt'),
    shiftKey: parts.includes('shift'),
  };
}

describe('page actions', () => {
  // The window's keys and the task list's keys are active together: a press fires the first binding
  // it matches, so a key claimed twice would leave one action unreachable.
  const active: [string, readonly PageAction<never>[]][] = [['window and task list', [...windowActions, ...listActions, ...taskActions]]];
  it.each(active)('no two actions of the %s share a key', (_, actions) => {
    const all = actions.flatMap((a) => a.keys.map((k) => ({ id: a.id, keys: k.keys })));
    for (const { id, keys } of all) {
      const claimed = all.filter((other) => matchesKeys(pressOf(keys), other.keys)).map((other) => other.id);
      expect(claimed, keys).toEqual([id]);
    }
  });

  it('ids are unique', () => {
    const ids = [...windowActions, ...listActions, ...taskActions].map((a) => a.id);
    expect(new Set(ids).size).toBe(ids.length);
  });
});
