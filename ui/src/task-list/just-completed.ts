// Tasks completed a moment ago keep their place while completed tasks are hidden: the ids of tasks
// that went from open to completed less than 650 ms ago. A timer 666 ms after each completion
// drops the entries older than 650 ms, and the view is built again without them.
import type { Task } from '@/bridge/records';
import { replacedInMap } from '@/store/task-edits';

export const KEEP_MS = 650;
export const KEEP_TIMER_MS = 666;

export class JustCompleted {
  private last: Readonly<Record<string, Task>> | null = null;
  private readonly since = new Map<string, number>();
  private kept: ReadonlySet<string> = new Set();

  /** Notes the tasks that changed from open to completed since the last map seen (the first map only sets the base). */
  observe(tasks: Readonly<Record<string, Task>>, nowMs: number): void {
    if (tasks === this.last) return;
    const before = this.last;
    this.last = tasks;
    if (before === null) return;
    const note = (id: string, was: Task | undefined, task: Task) => {
      if (was && !was.completed && task.completed) this.since.set(id, nowMs);
      else if (!task.completed) this.since.delete(id);
    };
    // A map that replaced a few tasks of the one before: only those are looked at.
    const replaced = replacedInMap(before, tasks);
    if (replaced !== null) {
      for (const [was, task] of replaced) note(task.id, was, task);
      return;
    }
    for (const id in tasks) {
      const task = tasks[id];
      const was = before[id];
      // An unchanged task (the store keeps its object) changes nothing here.
      if (was === task) continue;
      note(id, was, task);
    }
    for (const id of this.since.keys()) if (!(id in tasks)) this.since.delete(id);
  }

  /**
   * The ids completed less than 650 ms before `nowMs`: the set answered last time while they are
   * the same ids (views built on it stay as they are).
   */
  keep(nowMs: number): ReadonlySet<string> {
    const ids = [...this.since].filter(([, at]) => nowMs - at < KEEP_MS).map(([id]) => id);
    const last = this.kept;
    if (last.size !== ids.length || !ids.every((id) => last.has(id))) this.kept = new Set(ids);
    return this.kept;
  }

  /** Drops entries 650 ms old or older; whether any went. */
  prune(nowMs: number): boolean {
    let dropped = false;
    for (const [id, at] of this.since) {
      if (nowMs - at >= KEEP_MS) {
        this.since.delete(id);
        dropped = true;
      }
    }
    return dropped;
  }

  /** When the next timer is due: 666 ms after the oldest entry, or null without entries. */
  nextTimerAt(): number | null {
    let oldest: number | null = null;
    for (const at of this.since.values()) if (oldest === null || at < oldest) oldest = at;
    return oldest === null ? null : oldest + KEEP_TIMER_MS;
  }
}
