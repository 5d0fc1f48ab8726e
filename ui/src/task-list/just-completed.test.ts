import { describe, expect, it } from 'vitest';
import type { Task } from '@/bridge/records';
import { task } from '@/logic/test-tasks';
import { withTask } from '@/store/task-map';
import { JustCompleted } from './just-completed';

const map = (...tasks: Task[]) => Object.fromEntries(tasks.map((t) => [t.id, t]));

describe('JustCompleted', () => {
  const a = task({ id: 'a' });
  const b = task({ id: 'b' });
  const aDone = { ...a, status: 'completed' as const, completed: true };
  const bDone = { ...b, status: 'completed' as const, completed: true };

  it('keeps a task completed less than 650 ms ago, then drops it at its timer', () => {
    const watch = new JustCompleted();
    watch.observe(map(a, b), 0);
    watch.observe(map(aDone, b), 1000);
    expect([...watch.keep(1649)]).toEqual(['a']);
    expect(watch.nextTimerAt()).toBe(1666);
    expect(watch.keep(1650).size).toBe(0);
    expect(watch.prune(1666)).toBe(true);
    expect(watch.nextTimerAt()).toBeNull();
  });

  it('gives each completion its own time', () => {
    const watch = new JustCompleted();
    watch.observe(map(a, b), 0);
    watch.observe(map(aDone, b), 1000);
    watch.observe(map(aDone, bDone), 1400);
    expect(watch.prune(1666)).toBe(true);
    expect([...watch.keep(1666)]).toEqual(['b']);
    expect(watch.nextTimerAt()).toBe(2066);
  });

  it.each<[string, Record<string, Task>, Record<string, Task>]>([
    ['the first map only sets the base', map(aDone), map(aDone)],
    ['a task completed before', map(aDone), map({ ...aDone })],
    ['a new completed task', map(b), map(b, aDone)],
  ])('keeps nothing for %s', (_, first, second) => {
    const watch = new JustCompleted();
    watch.observe(first, 0);
    watch.observe(second, 10);
    expect(watch.keep(10).size).toBe(0);
  });

  it('forgets a task reopened or deleted within the time', () => {
    const watch = new JustCompleted();
    watch.observe(map(a, b), 0);
    watch.observe(map(aDone, bDone), 10);
    watch.observe(map(a), 20);
    expect(watch.keep(30).size).toBe(0);
  });

  it('sees the same map once', () => {
    const watch = new JustCompleted();
    const tasks = map(a);
    watch.observe(tasks, 0);
    watch.observe(map(aDone), 10);
    const done = map(aDone);
    watch.observe(done, 500);
    watch.observe(done, 600);
    expect([...watch.keep(600)]).toEqual(['a']);
  });

  // The store's maps that replace a task carry what they replaced: only that is looked at.
  it.each<[string, (tasks: Record<string, Task>, next: Task) => Record<string, Task>]>([
    ['made whole', (tasks, next) => ({ ...tasks, [next.id]: next })],
    ['that replaced a task', (tasks, next) => withTask(tasks, next)],
  ])('notes completions and reopenings in maps %s, answering the same set while it holds the same ids', (_, put) => {
    const watch = new JustCompleted();
    let tasks = map(a, b);
    watch.observe(tasks, 0);
    const none = watch.keep(0);
    tasks = put(tasks, { ...b, summary: 'renamed' });
    watch.observe(tasks, 10);
    expect(watch.keep(10)).toBe(none);
    tasks = put(tasks, aDone);
    watch.observe(tasks, 100);
    const kept = watch.keep(100);
    expect([...kept]).toEqual(['a']);
    tasks = put(tasks, { ...aDone, summary: 'renamed' });
    watch.observe(tasks, 200);
    expect(watch.keep(200)).toBe(kept);
    tasks = put(tasks, bDone);
    watch.observe(tasks, 300);
    tasks = put(tasks, a);
    watch.observe(tasks, 400);
    expect([...watch.keep(400)]).toEqual(['b']);
  });
});
