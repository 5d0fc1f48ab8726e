// Puts a large event delivered in chunks back together, parsing one chunk a task, and keeps the
// events in the order the shell sent them. A chunk whose text the previous event of the same name
// had too is not parsed again: its elements are taken over from that event.
import type { EventChunk } from './shell';

/** Runs a function in a task of its own, soon. */
export type Schedule = (run: () => void) => void;

/** The next task through a message channel (timers are clamped when they nest). */
export function nextTask(): Schedule {
  if (typeof MessageChannel === 'undefined') return (run) => void setTimeout(run, 0);
  let channel: MessageChannel | undefined;
  const runs: (() => void)[] = [];
  return (run) => {
    if (!channel) {
      channel = new MessageChannel();
      channel.port1.onmessage = () => runs.shift()?.();
    }
    runs.push(run);
    channel.port2.postMessage(null);
  };
}

/** Chunks are parsed one after the other in one task until it has run this long. */
export const TASK_BUDGET_MS = 8;

export interface EventAssembler {
  /** An event that came whole. */
  whole(event: string, payload: unknown): void;
  /** One chunk of an event that comes in chunks. */
  chunk(event: string, chunk: EventChunk): void;
}

interface Arrival {
  event: string;
  payload?: unknown;
  chunk?: EventChunk;
  assembled?: boolean;
}

interface Assembly {
  event: string;
  id: number;
  count: number;
  next: number;
  payload: object;
  list: unknown[];
  /** The elements of each chunk taken so far, by the chunk's text. */
  parts: Map<string, unknown[]>;
}

/** The elements of the chunks of the last event put together, by the chunk's text, per event name. */
type KnownChunks = Map<string, Map<string, unknown[]>>;

function parsed(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/**
 * Hands each event to `dispatch` (`assembled` for one put back together from chunks). Chunks are
 * parsed in tasks of their own, as many a task as fit in TASK_BUDGET_MS by `clock`, and an
 * assembled event is handed on in the next task; an event that comes while chunks wait goes after
 * them. A chunk out of turn (lost, repeated, of another event) drops the event it belongs to: only
 * an event whose chunks all came, in order, is handed on. The element objects of a chunk taken over
 * from the previous event are the same objects: receivers never change a payload.
 */
export function createEventAssembler(
  dispatch: (event: string, payload: unknown, assembled: boolean) => void,
  schedule: Schedule = nextTask(),
  clock: () => number = () => performance.now(),
): EventAssembler {
  const queue: Arrival[] = [];
  let scheduled = false;
  let assembly: Assembly | undefined;
  const known: KnownChunks = new Map();

  const take = (event: string, chunk: EventChunk) => {
    if (chunk.index === 0) {
      assembly = undefined;
      const payload = parsed(chunk.text);
      if (payload === null || typeof payload !== 'object' || !Object.hasOwn(payload, chunk.key)) return;
      const list = (payload as Record<string, unknown>)[chunk.key];
      if (!Array.isArray(list) || list.length > 0) return;
      assembly = { event, id: chunk.id, count: chunk.count, next: 1, payload, list, parts: new Map() };
    } else {
      const current = assembly;
      assembly = undefined;
      if (!current || current.event !== event || current.id !== chunk.id || current.count !== chunk.count || current.next !== chunk.index) return;
      // Taken over at most once an event: no element object stands twice in one list.
      const kept = current.parts.has(chunk.text) ? undefined : known.get(event)?.get(chunk.text);
      const elements = kept ?? parsed(chunk.text);
      if (!Array.isArray(elements)) return;
      for (const element of elements) current.list.push(element);
      if (!current.parts.has(chunk.text)) current.parts.set(chunk.text, elements);
      current.next += 1;
      assembly = current;
    }
    if (assembly.next === assembly.count) {
      known.set(assembly.event, assembly.parts);
      // Handed on in a task of its own: the last chunk's parse and the event's handlers together
      // would make one long task.
      queue.unshift({ event: assembly.event, payload: assembly.payload, assembled: true });
      assembly = undefined;
    }
  };

  const pump = () => {
    scheduled = false;
    const start = clock();
    while (queue.length > 0) {
      const next = queue.shift()!;
      if (next.chunk) {
        take(next.event, next.chunk);
        // More chunks in this task while it stays short; the event they make waits for the next.
        if (queue[0]?.chunk === undefined || clock() - start >= TASK_BUDGET_MS) break;
        continue;
      }
      dispatch(next.event, next.payload, next.assembled === true);
    }
    if (queue.length > 0) {
      scheduled = true;
      schedule(pump);
    }
  };

  return {
    whole(event, payload) {
      if (queue.length === 0 && !scheduled) dispatch(event, payload, false);
      else queue.push({ event, payload });
    },
    chunk(event, chunk) {
      queue.push({ event, chunk });
      if (!scheduled) {
        scheduled = true;
        schedule(pump);
      }
    },
  };
}
