import { describe, expect, it } from 'vitest';
import { createEventAssembler, TASK_BUDGET_MS } from './event-chunks';
import type { EventChunk } from './shell';

/** An assembler whose tasks run only when asked, each chunk taking `parseMs`; answers what it handed on, in order. */
function harness(parseMs = 2 * TASK_BUDGET_MS) {
  const tasks: (() => void)[] = [];
  const out: [string, unknown, boolean][] = [];
  let now = 0;
  const assembler = createEventAssembler(
    (event, payload, assembled) => out.push([event, payload, assembled]),
    (run) => tasks.push(run),
    () => (now += parseMs / 2),
  );
  const runTask = () => tasks.shift()?.();
  const runAll = () => {
    while (tasks.length > 0) runTask();
  };
  return { assembler, tasks, out, runTask, runAll };
}

const head = (id = 1, count = 3): EventChunk => ({ key: 'tasks', id, index: 0, count, text: '{"revision":2,"tasks":[],"pending":0}' });
const part = (index: number, text: string, id = 1, count = 3): EventChunk => ({ key: 'tasks', id, index, count, text });
const whole = { revision: 2, tasks: [{ id: 'a' }, { id: 'b', s: '],"[' }, 3], pending: 0 };

describe('createEventAssembler', () => {
  it('hands a chunked event on whole, one chunk parsed a task, and keeps the order of what came meanwhile', () => {
    const { assembler, out, runTask, tasks } = harness();
    assembler.whole('notices', 1);
    expect(out).toEqual([['notices', 1, false]]);
    assembler.chunk('snapshot', head());
    assembler.chunk('snapshot', part(1, '[{"id":"a"}]'));
    assembler.chunk('snapshot', part(2, '[{"id":"b","s":"],\\"["},3]'));
    assembler.whole('sync-status', 'after');
    runTask();
    runTask();
    expect(out).toHaveLength(1);
    runTask();
    runTask();
    expect(out).toEqual([
      ['notices', 1, false],
      ['snapshot', whole, true],
      ['sync-status', 'after', false],
    ]);
    expect(tasks).toHaveLength(0);
    assembler.whole('sync-status', 'now');
    expect(out.at(-1)).toEqual(['sync-status', 'now', false]);
  });

  it('parses as many chunks a task as fit in its budget, and hands the event on in the next', () => {
    // Each chunk takes half the budget: two a task.
    const { assembler, out, runTask, tasks } = harness(TASK_BUDGET_MS);
    for (const chunk of [head(3, 6), ...[1, 2, 3, 4, 5].map((i) => part(i, `[${i}]`, 3, 6))]) assembler.chunk('snapshot', chunk);
    for (let n = 0; n < 3; n += 1) {
      runTask();
      expect(out).toEqual([]);
    }
    expect(tasks).toHaveLength(1);
    runTask();
    expect(out).toEqual([['snapshot', { revision: 2, tasks: [1, 2, 3, 4, 5], pending: 0 }, true]]);
  });

  it.each<[string, EventChunk[]]>([
    ['a lost chunk', [head(), part(2, '[3]')]],
    ['chunks out of order', [head(), part(2, '[3]'), part(1, '[1]')]],
    ['a repeated chunk', [head(), part(1, '[1]'), part(1, '[1]'), part(2, '[3]')]],
    ['a chunk of another event', [head(1), part(1, '[1]', 2), part(2, '[3]', 1)]],
    ['a changed count', [head(1, 3), part(1, '[1]', 1, 2)]],
    ['no head', [part(1, '[1]'), part(2, '[3]')]],
    ['a head that is not an object', [{ ...head(), text: '[]' }, part(1, '[1]'), part(2, '[3]')]],
    ['a head without the empty list', [{ ...head(), text: '{"tasks":[1]}' }, part(1, '[1]'), part(2, '[3]')]],
    ['a head without the key', [{ ...head(), key: 'lists' }, part(1, '[1]'), part(2, '[3]')]],
    ['a chunk that is not an array', [head(), part(1, '{"id":1}'), part(2, '[3]')]],
    ['a chunk that is not JSON', [head(), part(1, '[{"id":1}'), part(2, '[3]')]],
  ])('hands nothing on after %s, and the next event still comes', (_, chunks) => {
    const { assembler, out, runAll } = harness();
    for (const chunk of chunks) assembler.chunk('snapshot', chunk);
    runAll();
    expect(out).toEqual([]);
    for (const chunk of [head(7, 2), part(1, '[1,2]', 7, 2)]) assembler.chunk('snapshot', chunk);
    runAll();
    expect(out).toEqual([['snapshot', { revision: 2, tasks: [1, 2], pending: 0 }, true]]);
  });

  it('takes over the elements of a chunk the previous event had, and parses the others', () => {
    const { assembler, out, runAll } = harness();
    const send = (id: number, texts: string[]) => {
      assembler.chunk('snapshot', head(id, texts.length + 1));
      texts.forEach((text, i) => assembler.chunk('snapshot', part(i + 1, text, id, texts.length + 1)));
      runAll();
      return (out.at(-1)![1] as { tasks: { id: string }[] }).tasks;
    };
    const first = send(1, ['[{"id":"a"}]', '[{"id":"b"}]']);
    const second = send(2, ['[{"id":"a"}]', '[{"id":"c"}]', '[{"id":"a"}]']);
    expect(second).toEqual([{ id: 'a' }, { id: 'c' }, { id: 'a' }]);
    expect(second[0]).toBe(first[0]);
    // Once an event: a text repeated within it is parsed again.
    expect(second[2]).not.toBe(second[0]);
  });
});
