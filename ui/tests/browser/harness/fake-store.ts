// The fake backend's store: the commands over an in-memory fixture, answering in the native
// shapes with a rising revision, and with the changes since the revision a command started at as
// the native side writes them (each task stamped with the revision that last changed it, a log of
// removed ids, a floor raised when the whole store is replaced). Their arguments are checked as the native bridge reads them
// before a handler runs (command-check.ts). Recurrence, discovery and synchronisation are not simulated: a
// test scripts such answers.
import { randomUUID } from 'node:crypto';
import type {
  CalEvent,
  Changes,
  ConflictView,
  EventsResult,
  SettingsView,
  Snapshot,
  SyncResult,
  Task,
  TaskList,
} from '../../../src/bridge/records';
import { invalidArgumentMessage, type CommandName, type SettingsPatch } from '../../../src/bridge/command-bindings.generated';
import { ArgReader, Refusal, type Args } from './args';
import { applyFields, readRecord } from './records';
import type { Fixture } from './fixture';
import { applyPatch, newTask, utcText } from './task-edit';

type Handler = (args: ArgReader) => unknown;

const RESOURCE_NAME = /^[A-Za-z0-9._@-]+$/;
const MAX_UNDO = 20;

function eventOrder(a: CalEvent, b: CalEvent): number {
  if (a.allDay !== b.allDay) return a.allDay ? -1 : 1;
  if (a.start !== b.start) return a.start < b.start ? -1 : 1;
  return a.title < b.title ? -1 : a.title > b.title ? 1 : 0;
}

export class FakeStore {
  revision = 1;
  /** The lowest revision changes are answered from: a replacement of the whole store raises it. */
  floor = 1;
  /** The `to` of the last "changes" event. */
  emittedTo = 1;
  account: Fixture['account'];
  lists: TaskList[];
  tasks = new Map<string, Task>();
  conflicts: ConflictView[];
  settings: SettingsView;
  status: Fixture['status'];
  lastSync: string | null;
  history: Fixture['history'];
  events: CalEvent[];
  updatesSupported: boolean;
  /** Deleted or moved-away objects the push has still to remove on the server. */
  tombstones = 0;
  private undo = new Map<number, Task[]>();
  private nextToken = 1;
  /** Each task's text as last stamped, with the revision that stamped it. */
  private stamps = new Map<string, { text: string; revision: number }>();
  /** Removed ids with the revision of their removal. */
  private removedLog: { id: string; revision: number }[] = [];

  constructor(
    fixture: Fixture,
    private readonly now: () => Date,
  ) {
    const copy = structuredClone(fixture);
    this.account = copy.account;
    this.lists = copy.lists;
    for (const task of copy.tasks) this.tasks.set(task.id, task);
    this.conflicts = copy.conflicts;
    this.settings = copy.settings;
    this.status = copy.status;
    this.lastSync = copy.lastSync;
    this.history = copy.history;
    this.events = copy.events;
    this.updatesSupported = copy.updatesSupported;
    this.stamp();
  }

  /** Raises the revision by `by` and stamps what changed with the new one. */
  private bump(by = 1): void {
    this.revision += by;
    this.stamp();
  }

  /** After a replacement of the whole store: no changes are answered from before it. */
  private replaced(): void {
    this.bump();
    this.floor = this.revision;
    this.removedLog = [];
  }

  private stamp(): void {
    for (const [id, task] of this.tasks) {
      const text = JSON.stringify(task);
      if (this.stamps.get(id)?.text !== text) this.stamps.set(id, { text, revision: this.revision });
    }
    for (const id of [...this.stamps.keys()]) {
      if (this.tasks.has(id)) continue;
      this.stamps.delete(id);
      this.removedLog.push({ id, revision: this.revision });
    }
  }

  /** What changed since `from` (the floor when below it), as commands answer and events carry it. */
  changesSince(from: number): Changes {
    const start = Math.max(from, this.floor);
    const { account, lists, lastSync, pending, conflicts } = this.snapshot();
    const tasks = [...this.tasks.values()].filter((t) => (this.stamps.get(t.id)?.revision ?? this.revision) > start);
    const removed = [...new Set(this.removedLog.filter((r) => r.revision > start && !this.tasks.has(r.id)).map((r) => r.id))];
    return structuredClone({ from: start, to: this.revision, tasks, removed, lists, conflicts, account, lastSync, pending });
  }

  /** The payload of the next "changes" event: from the last event's `to`. */
  eventChanges(): Changes {
    const changes = this.changesSince(this.emittedTo);
    this.emittedTo = this.revision;
    return changes;
  }

  snapshot(): Snapshot {
    const tasks = [...this.tasks.values()];
    return structuredClone({
      revision: this.revision,
      account: this.account,
      lists: this.lists,
      tasks,
      lastSync: this.lastSync,
      pending: tasks.filter((t) => t.pending).length + this.tombstones,
      conflicts: [...this.conflicts].sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0)),
    });
  }

  private syncResult(from: number): SyncResult {
    return { changes: this.changesSince(from), notices: [], error: null };
  }

  private liveTask(id: string): Task {
    const task = this.tasks.get(id);
    if (!task) throw new Refusal('This task no longer exists');
    return task;
  }

  private writableList(id: string): TaskList {
    const list = this.lists.find((l) => l.id === id);
    if (!list) throw new Refusal('This list no longer exists');
    if (list.readOnly) throw new Refusal(`“${list.name}” is read-only`);
    return list;
  }

  /** The task and its descendants (by parentUid, in any list), breadth first, each once. */
  private subtree(id: string): Task[] {
    const start = this.tasks.get(id);
    if (!start) return [];
    const out = [start];
    const seenUids = new Set<string>();
    for (let i = 0; i < out.length; i += 1) {
      const uid = out[i]!.uid;
      if (seenUids.has(uid)) continue;
      seenUids.add(uid);
      for (const task of this.tasks.values()) {
        if (task.parentUid === uid && !out.includes(task)) out.push(task);
      }
    }
    return out;
  }

  private requireAccount(): void {
    if (!this.account) throw new Refusal('You are not signed in');
  }

  readonly handlers: Partial<Record<CommandName, Handler>> = {
    get_snapshot: () => this.snapshot(),
    get_status: () => structuredClone({ ...this.status, pending: this.snapshot().pending }),
    connect: (a) => {
      const from = this.revision;
      const args = readRecord('ConnectArgs', a.object('args'), 'connect', 'args');
      this.account = {
        serverUrl: String(args.serverUrl).trim(),
        username: String(args.username).trim(),
        principalUrl: '',
        homeUrl: String(args.serverUrl).trim(),
        acceptInvalidCerts: args.acceptInvalidCerts === true,
      };
      this.replaced();
      return this.syncResult(from);
    },
    sign_out: () => {
      const from = this.revision;
      this.account = null;
      this.lists = [];
      this.tasks.clear();
      this.conflicts = [];
      this.tombstones = 0;
      this.undo.clear();
      this.replaced();
      return this.changesSince(from);
    },
    sync_now: () => this.syncResult(this.revision),
    create_task: (a) => {
      const listId = a.text('listId');
      const fields = a.object('task');
      if (typeof fields.summary !== 'string' || fields.summary.trim() === '') throw new Refusal('A task needs a title');
      this.writableList(listId);
      const uid = randomUUID().toUpperCase();
      const task = newTask(fields, { id: `${listId}${uid}.ics`, uid, listId }, this.now());
      this.tasks.set(task.id, task);
      this.bump();
      return structuredClone({ task, revision: this.revision, advancedTo: null });
    },
    update_task: (a) => {
      const id = a.text('id');
      const patch = a.object('patch');
      const task = this.liveTask(id);
      this.writableList(task.listId);
      const next = applyPatch(task, patch, this.now());
      this.tasks.set(id, next);
      this.bump();
      return structuredClone({ task: next, revision: this.revision, advancedTo: null });
    },
    update_tasks: (a) => {
      const from = this.revision;
      const updates = a.list('updates').map((u) => {
        const item = new ArgReader('update_tasks', readRecord('TaskUpdate', (u ?? {}) as Args, 'update_tasks', 'updates'));
        return { id: item.text('id'), patch: item.object('patch') };
      });
      for (const { id } of updates) this.writableList(this.liveTask(id).listId);
      // All or nothing: every patch is applied to a scratch copy before the store changes.
      const scratch = new Map(this.tasks);
      for (const { id, patch } of updates) scratch.set(id, applyPatch(scratch.get(id)!, patch, this.now()));
      this.tasks = scratch;
      this.bump(updates.length);
      return this.changesSince(from);
    },
    move_task: (a) => {
      const id = a.text('id');
      const listId = a.text('listId');
      const from = this.revision;
      const task = this.liveTask(id);
      if (task.listId === listId) return this.changesSince(from);
      this.writableList(task.listId);
      this.writableList(listId);
      let movedId = id;
      for (const item of this.subtree(id)) {
        if (item.listId === listId) continue;
        const name = RESOURCE_NAME.test(item.uid) ? item.uid : randomUUID().toUpperCase();
        const moved: Task = { ...item, id: `${listId}${name}.ics`, listId, pending: true };
        this.tasks.delete(item.id);
        this.tasks.set(moved.id, moved);
        this.tombstones += 1;
        if (item.id === id) movedId = moved.id;
      }
      this.bump();
      const moved = this.tasks.get(movedId)!;
      const parentHere = [...this.tasks.values()].some((t) => t.uid === moved.parentUid && t.listId === listId);
      if (moved.parentUid && !parentHere) {
        this.tasks.set(movedId, applyPatch(moved, { parentUid: null }, this.now()));
        this.bump();
      }
      return this.changesSince(from);
    },
    delete_tasks: (a) => {
      const from = this.revision;
      const ids = a.texts('ids');
      for (const id of ids) this.writableList(this.liveTask(id).listId);
      const batch: Task[] = [];
      for (const id of ids) {
        for (const task of this.subtree(id)) {
          if (batch.includes(task)) continue;
          batch.push(task);
          this.tasks.delete(task.id);
        }
      }
      this.tombstones += batch.length;
      const token = this.nextToken++;
      this.undo.set(token, batch);
      if (this.undo.size > MAX_UNDO) this.undo.delete(Math.min(...this.undo.keys()));
      this.bump();
      return { token, changes: this.changesSince(from) };
    },
    undo_delete: (a) => {
      const from = this.revision;
      const token = a.uint('token');
      const batch = this.undo.get(token);
      if (!batch) throw new Refusal('Nothing to undo');
      this.undo.delete(token);
      for (const task of batch) if (!this.tasks.has(task.id)) this.tasks.set(task.id, task);
      this.tombstones = Math.max(0, this.tombstones - batch.length);
      this.bump();
      return this.changesSince(from);
    },
    resolve_conflict: (a) => {
      const from = this.revision;
      const id = a.text('id');
      const resolution = a.object('resolution');
      const conflict = this.conflicts.find((c) => c.id === id);
      if (!conflict) throw new Refusal('This conflict was already settled');
      let result: Task | null;
      if (resolution.keep === 'theirs') result = conflict.theirs;
      else if (resolution.keep === 'mine') result = conflict.mine && { ...conflict.mine, pending: true };
      else if (resolution.keep === 'merge') {
        if (!conflict.theirs) throw new Refusal('This task no longer exists');
        const patch = new ArgReader('resolve_conflict', resolution).object('patch');
        result = applyPatch(conflict.theirs, patch, this.now());
      } else {
        const description = `unknown variant \`${String(resolution.keep)}\`, expected one of \`theirs\`, \`mine\`, \`merge\``;
        throw new Refusal(invalidArgumentMessage('resolve_conflict', 'resolution', description));
      }
      this.conflicts = this.conflicts.filter((c) => c !== conflict);
      this.tasks.delete(id);
      if (result) this.tasks.set(id, result);
      this.bump();
      return this.changesSince(from);
    },
    task_history: (a) => structuredClone(this.history[a.text('id')] ?? []),
    get_events: (a): EventsResult => {
      for (const key of ['from', 'to']) {
        const text = a.text(key);
        if (Number.isNaN(Date.parse(text))) throw new Refusal(`invalid date '${text}'`);
      }
      return { events: structuredClone(this.events).sort(eventOrder), fetchedAt: utcText(this.now()), error: null };
    },
    create_list: (a) => {
      const from = this.revision;
      const name = a.text('name').trim();
      const color = a.textOrNull('color');
      if (name === '') throw new Refusal('Give the list a name');
      this.requireAccount();
      const home = new URL(this.account!.homeUrl || 'https://dav.example.org/').pathname;
      this.lists.push({ id: `${home}${randomUUID()}/`, name, color, order: null, readOnly: false });
      this.bump();
      return this.changesSince(from);
    },
    update_list: (a) => {
      const from = this.revision;
      const id = a.text('id');
      const name = a.textOrNull('name')?.trim() || null;
      const color = a.textOrNull('color');
      this.requireAccount();
      const list = this.lists.find((l) => l.id === id);
      if (list && name !== null) list.name = name;
      if (list && color !== null) list.color = color;
      this.bump();
      return this.changesSince(from);
    },
    delete_list: (a) => {
      const from = this.revision;
      const id = a.text('id');
      this.requireAccount();
      this.lists = this.lists.filter((l) => l.id !== id);
      for (const task of [...this.tasks.values()]) if (task.listId === id) this.tasks.delete(task.id);
      this.bump();
      return this.changesSince(from);
    },
    get_settings: () => structuredClone(this.settings),
    update_settings: (a) => {
      const s = this.settings;
      // One handler for each key of SettingsPatch: a key the program comes to read fails to compile here.
      const handlers: { [K in keyof Required<SettingsPatch>]: (value: unknown) => void } = {
        closeToTray: (value) => typeof value === 'boolean' && (s.closeToTray = value),
        reminders: (value) => typeof value === 'boolean' && (s.reminders = value),
        defaultReminder: (value) => (s.defaultReminder = (value as number | null) ?? null),
        quickAddShortcut: (value) => {
          const text = value as string | null;
          s.quickAddShortcut = text === null || text.trim() === '' ? null : text;
        },
        launchAtLogin: (value) => typeof value === 'boolean' && (s.launchAtLogin = value),
      };
      applyFields('SettingsPatch', readRecord('SettingsPatch', a.object('patch'), 'update_settings', 'patch'), handlers);
      return structuredClone(s);
    },
    prepare_for_update: () => null,
    updates_supported: () => this.updatesSupported,
    suspend_shortcut: (a) => (a.bool('suspend'), null),
    open_link: (a) => {
      const text = a.text('url').trim();
      let url: URL;
      try {
        url = new URL(text);
      } catch {
        throw new Refusal("That isn't a valid link");
      }
      if (!['http:', 'https:', 'mailto:'].includes(url.protocol)) throw new Refusal('Only web and e-mail links can be opened');
      return null;
    },
    reminder_action: (a) => (a.text('uid'), a.text('action'), a.uintOrNull('minutes'), null),
    test_notification: () => null,
    hide_quick_add: () => null,
    quit_app: () => null,
    window_ready: () => null,
  };
}
