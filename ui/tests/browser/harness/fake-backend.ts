// The Node side of the fake bridge: records every call with its exact arguments, answers from the
// fake store, and takes scripted answers, failures and holds. The bridge's own calls (version,
// updater, restart) are scripted the same way under their names ("app:version", "updater:check", ...).
import type { DownloadEvent, UpdateInfo } from '../../../src/bridge/shell';
import { ArgReader, Refusal, type Args } from './args';
import { checkCall } from './command-check';
import type { Fixture } from './fixture';
import { FakeStore } from './fake-store';

export interface RecordedCall {
  command: string;
  args: Args;
  label: string;
}

/** A call kept back until the test lets it go. */
export interface Hold {
  /** Resolves with the call's arguments once the call has arrived. */
  readonly arrived: Promise<Args>;
  /** Lets the call run as it would have. */
  release(): void;
  /** Answers the call with this value instead. */
  answer(value: unknown): void;
  /** Rejects the call with this text. */
  fail(text: string): void;
}

type Step =
  | { kind: 'answer'; value: unknown }
  | { kind: 'fail'; text: string }
  | { kind: 'hold'; hold: Hold; arrive(args: Args): void; outcome: Promise<Step | null> };

/** A window whose page the backend can deliver events to. */
export interface FakeWindow {
  label: string;
  /** Subscription id → event name. */
  subscriptions: Map<number, string>;
  deliver(event: string, payloadJsonText: string): Promise<void>;
}

/** Which window an event goes to; events not named here go to every window. */
const EVENT_TARGETS: Record<string, string> = { 'open-task': 'main', reminders: 'main', 'quick-add-open': 'quick-add' };

export interface UpdaterScript {
  check: UpdateInfo | null;
  downloadEvents: DownloadEvent[];
}

export class FakeBackend {
  readonly store: FakeStore;
  readonly calls: RecordedCall[] = [];
  readonly windows = new Set<FakeWindow>();
  readonly updater: UpdaterScript = {
    check: null,
    downloadEvents: [{ kind: 'started', contentLength: 100 }, { kind: 'progress', chunkLength: 100 }, { kind: 'finished' }],
  };
  private readonly scripts = new Map<string, Step[]>();
  private readonly pendingDeliveries = new Set<Promise<void>>();
  private nextSubscription = 1;

  constructor(
    readonly fixture: Fixture,
    now: () => Date = () => new Date(),
  ) {
    this.store = new FakeStore(fixture, now);
  }

  private script(name: string, step: Step): void {
    const queue = this.scripts.get(name) ?? [];
    queue.push(step);
    this.scripts.set(name, queue);
  }

  /** The next call of `name` answers `value` (a JSON value). */
  answerNext(name: string, value: unknown): this {
    this.script(name, { kind: 'answer', value });
    return this;
  }

  /** The next call of `name` is rejected with `text`. */
  failNext(name: string, text: string): this {
    this.script(name, { kind: 'fail', text });
    return this;
  }

  /** The next call of `name` waits until the test releases, answers or fails it. */
  holdNext(name: string): Hold {
    let arrive!: (args: Args) => void;
    let settle!: (step: Step | null) => void;
    const arrived = new Promise<Args>((resolve) => (arrive = resolve));
    const outcome = new Promise<Step | null>((resolve) => (settle = resolve));
    const hold: Hold = {
      arrived,
      release: () => settle(null),
      answer: (value) => settle({ kind: 'answer', value }),
      fail: (text) => settle({ kind: 'fail', text }),
    };
    this.script(name, { kind: 'hold', hold, arrive, outcome });
    return hold;
  }

  /** The recorded calls of one command, in order. */
  callsOf(name: string): RecordedCall[] {
    return this.calls.filter((c) => c.command === name);
  }

  /** Runs a command as the page made it; answers its JSON value or throws the rejection text. */
  async call(name: string, args: Args, label: string): Promise<unknown> {
    this.calls.push({ command: name, args, label });
    let step: Step | null | undefined = this.scripts.get(name)?.shift();
    if (step?.kind === 'hold') {
      step.arrive(args);
      step = await step.outcome;
    }
    if (step?.kind === 'answer') return structuredClone(step.value);
    if (step?.kind === 'fail') throw new Refusal(step.text);
    const revision = this.store.revision;
    const answer = this.run(name, args, label);
    // As the program does: a command that changed the store tells every window before it answers
    // (a window that cannot be told reads the whole snapshot at its next changes).
    if (this.store.revision !== revision) await this.emit('changes', this.store.eventChanges()).catch(() => 0);
    return answer;
  }

  private run(name: string, args: Args, label: string): unknown {
    const command = checkCall(name, args, label);
    switch (command) {
      case 'app:version':
        return this.fixture.version;
      case 'updater:check':
        return this.updater.check;
      case 'updater:download':
        return { events: this.updater.downloadEvents };
      case 'updater:install':
      case 'process:restart':
        return null;
    }
    const handler = this.store.handlers[command];
    if (!handler) throw new Refusal(`The fake store has no body for ${command}: script its answers (answerNext)`);
    return handler(new ArgReader(name, args));
  }

  /** Adds a subscription of a window; answers its id. */
  subscribe(window: FakeWindow, event: string): number {
    const id = this.nextSubscription++;
    window.subscriptions.set(id, event);
    return id;
  }

  /**
   * Sends an event as the shell does: through `deliver`, once to each window of the event's target
   * that holds a subscription to it. Answers how many windows received it.
   */
  async emit(event: string, payload: unknown): Promise<number> {
    const text = JSON.stringify(payload);
    const targets = [...this.windows].filter(
      (w) => (EVENT_TARGETS[event] ?? w.label) === w.label && [...w.subscriptions.values()].includes(event),
    );
    const delivery = Promise.all(targets.map((w) => w.deliver(event, text))).then(() => {});
    this.pendingDeliveries.add(delivery);
    await delivery.finally(() => this.pendingDeliveries.delete(delivery));
    return targets.length;
  }

  /** Waits for events that commands emitted on their own. */
  async settled(): Promise<void> {
    await Promise.all([...this.pendingDeliveries]);
  }
}
