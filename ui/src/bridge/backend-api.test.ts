import { describe, expect, it } from 'vitest';
import { createBackendApi, type BackendApi } from './backend-api';
import { commands, type ArgumentType, type CommandName } from './command-bindings.generated';

/** A BackendApi over a recorder of the calls it sends. */
function recorded(): { api: BackendApi; sent: [string, Record<string, unknown> | undefined][] } {
  const sent: [string, Record<string, unknown> | undefined][] = [];
  const api = createBackendApi(<T,>(c: string, a?: Record<string, unknown>) => {
    sent.push([c, a]);
    return Promise.resolve(null as T);
  });
  return { api, sent };
}

// "create_task" → "createTask", "event:listen" → "eventListen".
const camelCase = (name: string) => name.replace(/[_:](.)/g, (_all, letter: string) => letter.toUpperCase());

// A value of each argument type.
const samples: Record<ArgumentType, unknown> = {
  text: '/l/1.ics',
  nullableText: '#3B82F6',
  boolean: true,
  unsigned64: 7,
  nullableUnsigned32: 10,
  textList: ['/l/1.ics'],
  connectArgs: { serverUrl: ' https://x ', username: 'u', password: 'p', acceptInvalidCerts: false },
  newTask: { summary: 'a b' },
  taskPatch: { due: null, description: null },
  taskUpdates: [{ id: '/l/1.ics', patch: { sortOrder: 3 } }],
  resolution: { keep: 'merge', patch: { rrule: null } },
  settingsPatch: { quickAddShortcut: null },
};

// Calls whose arguments need a closer look: nulls sent as null, a nullable argument left out.
const task = { summary: 'a b' };
const rows: [string, (api: BackendApi) => Promise<unknown>, string, Record<string, unknown>][] = [
  ['createTask', (a) => a.createTask('/l/', task), 'create_task', { listId: '/l/', task }],
  [
    'updateTask keeps nulls',
    (a) => a.updateTask('/l/1.ics', { due: null, description: null }),
    'update_task',
    { id: '/l/1.ics', patch: { due: null, description: null } },
  ],
  ['createList', (a) => a.createList('Home', null), 'create_list', { name: 'Home', color: null }],
  ['updateList', (a) => a.updateList('/l/', null, '#3B82F6'), 'update_list', { id: '/l/', name: null, color: '#3B82F6' }],
  [
    'updateSettings',
    (a) => a.updateSettings({ quickAddShortcut: null }),
    'update_settings',
    { patch: { quickAddShortcut: null } },
  ],
  ['reminderAction without minutes', (a) => a.reminderAction('U1', 'done'), 'reminder_action', { uid: 'U1', action: 'done' }],
  [
    'reminderAction with minutes',
    (a) => a.reminderAction('U1', 'snooze', 10),
    'reminder_action',
    { uid: 'U1', action: 'snooze', minutes: 10 },
  ],
  ['reminderAction with null minutes', (a) => a.reminderAction('U1', 'open', null), 'reminder_action', { uid: 'U1', action: 'open', minutes: null }],
];

describe('BackendApi', () => {
  it.each(Object.keys(commands) as CommandName[])('%s sends its command with every declared argument, in order', async (name) => {
    const { api, sent } = recorded();
    const declared = commands[name].arguments as readonly { key: string; type: ArgumentType }[];
    const values = declared.map((argument) => samples[argument.type]);
    const method = api[camelCase(name) as keyof BackendApi] as (...args: unknown[]) => Promise<unknown>;
    await method(...values);
    expect(sent).toHaveLength(1);
    expect(sent[0]![0]).toBe(name);
    // toStrictEqual also tells a missing key from one holding undefined.
    expect(sent[0]![1]).toStrictEqual(Object.fromEntries(declared.map((argument, i) => [argument.key, values[i]])));
    expect(Object.keys(sent[0]![1]!)).toEqual(declared.map((argument) => argument.key));
  });

  it.each(rows)('%s sends its command with the exact arguments', async (_name, run, command, args) => {
    const { api, sent } = recorded();
    await run(api);
    expect(sent).toStrictEqual([[command, args]]);
  });

  it('reminderAction without minutes has no minutes key at all', async () => {
    const { api, sent } = recorded();
    await api.reminderAction('U1', 'done');
    expect(Object.keys(sent[0]![1]!)).toEqual(['uid', 'action']);
  });

  it('offers one call per command of the table', () => {
    const { api } = recorded();
    expect(Object.keys(api)).toEqual(Object.keys(commands).map(camelCase));
  });
});
