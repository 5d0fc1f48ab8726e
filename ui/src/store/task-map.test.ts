import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { task } from '@/logic/test-tasks';
import { replacedInMap, replacedInValues } from './task-edits';
import { TaskMapDraft, taskMapOf, withTask } from './task-map';
import { taskValues } from './task-values';

type Step = readonly ['set', string, string] | readonly ['drop', string];

/** The steps on a plain record, as the store's maps must read after them. */
function onRecord(start: Record<string, Task>, steps: readonly Step[]): Record<string, Task> {
  const out = { ...start };
  for (const step of steps) {
    if (step[0] === 'set') out[step[1]] = task({ id: step[1], summary: step[2] });
    else delete out[step[1]];
  }
  return out;
}

function onMap(start: Readonly<Record<string, Task>>, steps: readonly Step[]): Record<string, Task> {
  const draft = new TaskMapDraft(start);
  for (const step of steps) {
    if (step[0] === 'set') draft.set(task({ id: step[1], summary: step[2] }));
    else draft.delete(step[1]);
  }
  return draft.finish();
}

/** What a map shows to its readers: its listing, each id's task, and `in`. */
function read(map: Readonly<Record<string, Task>>) {
  return {
    keys: Object.keys(map),
    values: Object.values(map).map((t) => `${t.id}=${t.summary}`),
    listed: taskValues(map).map((t) => `${t.id}=${t.summary}`),
    found: ['a', 'b', 'c', 'd', 'x', 'toString'].map((id) => [id, map[id]?.summary ?? null, id in map]),
  };
}

const start = (): Record<string, Task> => ({ a: task({ id: 'a', summary: 'a0' }), b: task({ id: 'b', summary: 'b0' }), c: task({ id: 'c', summary: 'c0' }) });

describe('task maps', () => {
  it.each<[string, Step[]]>([
    ['a task replaced keeps its place', [['set', 'b', 'b1']]],
    ['a new id goes to the end', [['set', 'x', 'x1']]],
    ['a dropped id leaves its place', [['drop', 'a']]],
    ['an id dropped and set again goes to the end', [['drop', 'a'], ['set', 'a', 'a1']]],
    ['an id added and dropped is gone', [['set', 'x', 'x1'], ['drop', 'x']]],
    ['an id set twice keeps its first place and its last task', [['set', 'x', 'x1'], ['set', 'b', 'b1'], ['set', 'x', 'x2'], ['set', 'b', 'b2']]],
    ['unknown ids dropped change nothing', [['drop', 'nope']]],
  ])('reads as a plain record would: %s', (_, steps) => {
    const base = start();
    // From a plain record, then from a map made here, each in one step and in steps one at a time.
    const plain = onRecord(base, steps);
    expect(read(onMap(base, steps))).toEqual(read(plain));
    expect(read(steps.reduce((map, step) => onMap(map, [step]), onMap(base, [])))).toEqual(read(plain));
    expect(read(steps.reduce((map, step) => onMap(map, [step]), taskMapOf(Object.values(base))))).toEqual(read(plain));
  });

  it('leaves the map it was made from as it was, and refuses writes', () => {
    const first = taskMapOf(Object.values(start()));
    const before = read(first);
    const next = onMap(first, [['set', 'a', 'a1'], ['drop', 'b'], ['set', 'x', 'x1']]);
    expect(read(first)).toEqual(before);
    expect(next.a!.summary).toBe('a1');
    expect(() => {
      (next as Record<string, Task>).a = task({ id: 'a' });
    }).toThrow(TypeError);
    expect(() => delete (next as Record<string, Task>).a).toThrow(TypeError);
    expect(next.a!.summary).toBe('a1');
  });

  it('is the map itself when nothing changed', () => {
    const map = taskMapOf(Object.values(start()));
    expect(onMap(map, [['drop', 'nope']])).toBe(map);
  });

  it.each([
    ['from a plain record', start],
    ['from a map made here', () => taskMapOf(Object.values(start()))],
  ])('notes the tasks it replaced for the views that follow them, %s', (_, made) => {
    const base = made();
    const values = taskValues(base);
    const next = withTask(withTask(base, task({ id: 'b', summary: 'b1' })), task({ id: 'b', summary: 'b2' }));
    const replaced = [[base.b, next.b]];
    expect(replacedInMap(base, next)).toEqual(replaced);
    expect(replacedInValues(values, taskValues(next))).toEqual(replaced);
    // A map that adds an id has no record: it is read whole.
    expect(replacedInMap(base, withTask(base, task({ id: 'x' })))).toBeNull();
  });
});
