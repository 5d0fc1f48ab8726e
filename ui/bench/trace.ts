// Reading a Chromium trace: the tasks the renderer's main thread ran.

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  dur?: number;
  tdur?: number;
  args?: { name?: string };
}

export interface TaskTimes {
  /** The longest top-level task, in milliseconds of wall time. */
  longest: number;
  /** The most time any one task spent running on the thread (CPU time, without waiting for a core). */
  longestCpu: number;
}

/** The longest top-level tasks of any renderer main thread in the trace. */
export function mainThreadTasks(trace: Buffer): TaskTimes {
  const parsed = JSON.parse(trace.toString('utf8')) as { traceEvents: TraceEvent[] } | TraceEvent[];
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  const mainThreads = new Set(
    events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`),
  );
  const times: TaskTimes = { longest: 0, longestCpu: 0 };
  for (const e of events) {
    if (e.ph !== 'X' || e.dur === undefined || !mainThreads.has(`${e.pid}:${e.tid}`)) continue;
    if (e.name !== 'ThreadControllerImpl::RunTask' && e.name !== 'RunTask') continue;
    times.longest = Math.max(times.longest, e.dur / 1000);
    if (e.tdur !== undefined) times.longestCpu = Math.max(times.longestCpu, e.tdur / 1000);
  }
  return times;
}

/** The longest top-level task of any renderer main thread in the trace, in milliseconds. */
export function longestMainThreadTask(trace: Buffer): number {
  return mainThreadTasks(trace).longest;
}
