import { afterEach, describe, expect, it, vi } from 'vitest';
import { DELIVER_EVENT, type DeliveredEvent, type DownloadEvent } from '../shell';
import { installBridge } from './install';
import { FakeChannel, fakePage, installed, outcome, settings, settled, type Posted } from './test-support';

type Bridge = ReturnType<typeof installed>['bridge'];

/** The details of the bridge's DOM events on the page, as they are dispatched. */
function delivered(page: EventTarget): DeliveredEvent[] {
  const details: DeliveredEvent[] = [];
  page.addEventListener(DELIVER_EVENT, (event) => details.push((event as CustomEvent<DeliveredEvent>).detail));
  return details;
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('the page script', () => {
  it('defines window.__QUORVEL__ frozen, and neither writable, configurable nor enumerable', () => {
    const { page, bridge } = installed();
    expect(Object.getOwnPropertyDescriptor(page, '__QUORVEL__')).toEqual({
      value: bridge,
      writable: false,
      configurable: false,
      enumerable: false,
    });
    expect(Object.isFrozen(bridge)).toBe(true);
    expect(Object.isFrozen(bridge.updater)).toBe(true);
    expect(Object.isFrozen(bridge.drafts)).toBe(true);
    expect(bridge.label).toBe('main');
    expect(() => Object.assign(bridge, { invoke: () => Promise.resolve() })).toThrow(TypeError);
  });

  it.each([
    ['no WebKit', undefined],
    ['no message handlers', {}],
    ['no handler of its channel', { messageHandlers: { other: new FakeChannel() } }],
  ])('defines nothing on a page with %s', (_name, webkit) => {
    const page = fakePage(webkit);
    installBridge(page, settings);
    expect('__QUORVEL__' in page).toBe(false);
  });

  it('posts each call as its name, its arguments as JSON text and the key', () => {
    const { bridge, channel } = installed();
    void bridge.invoke('tasks:list', undefined as unknown as Record<string, unknown>);
    void bridge.invoke('tasks:list', null as unknown as Record<string, unknown>);
    void bridge.invoke('task:update', { uid: 'a', note: null, skipped: undefined });
    void bridge.listen('changes');
    void bridge.unlisten('7' as unknown as number);
    void bridge.version();
    void bridge.updater.check();
    void bridge.updater.install();
    void bridge.restart();
    void bridge.drafts?.keep('title:t1', 'Buy mi');
    void bridge.drafts?.keep('title:t1', null);
    void bridge.drafts?.read();
    void bridge.theme?.('dark');
    void bridge.theme?.('light');
    expect(channel.messages()).toEqual([
      ['tasks:list', '{}', 'k3y'],
      ['tasks:list', '{}', 'k3y'],
      ['task:update', '{"uid":"a","note":null}', 'k3y'],
      ['event:listen', '{"event":"changes"}', 'k3y'],
      ['event:unlisten', '{"id":7}', 'k3y'],
      ['app:version', '{}', 'k3y'],
      ['updater:check', '{}', 'k3y'],
      ['updater:install', '{}', 'k3y'],
      ['process:restart', '{}', 'k3y'],
      ['draft:keep', '{"name":"title:t1","text":"Buy mi"}', 'k3y'],
      ['draft:keep', '{"name":"title:t1","text":null}', 'k3y'],
      ['draft:read', '{}', 'k3y'],
      ['window:theme', '{"dark":true}', 'k3y'],
      ['window:theme', '{"dark":false}', 'k3y'],
    ]);
  });

  it.each([
    ['the parsed reply', (post: Posted) => post.reply('{"tasks":[1],"note":null}'), { value: { tasks: [1], note: null } }],
    ['the text of a refusal', (post: Posted) => post.fail('Command x not found'), { error: 'Command x not found' }],
    ['the message of an error', (post: Posted) => post.fail(new Error('channel closed')), { error: 'channel closed' }],
    ['the text of any other rejection', (post: Posted) => post.fail(42), { error: '42' }],
  ])('answers a call with %s', async (_name, answer, expected) => {
    const { bridge, channel } = installed();
    const call = bridge.invoke('x', {});
    answer(channel.posted[0]!);
    expect(await outcome(call)).toEqual(expected);
  });

  it.each([
    ['unlisten', (bridge: Bridge) => bridge.unlisten(1)],
    ['updater.install', (bridge: Bridge) => bridge.updater.install()],
    ['restart', (bridge: Bridge) => bridge.restart()],
    ['drafts.keep', (bridge: Bridge) => bridge.drafts!.keep('line', 'x')],
    ['theme', (bridge: Bridge) => bridge.theme!('dark')],
  ])('resolves %s with nothing', async (_name, run) => {
    const { bridge, channel } = installed();
    const call = run(bridge);
    channel.posted[0]!.reply('null');
    expect(await outcome(call)).toEqual({ value: undefined });
  });

  it.each([
    ['a value JSON cannot hold', { big: 1n }, 'Do not know how to serialize a BigInt'],
    ['a value JSON has no text for', () => 1, 'the arguments of x are not JSON'],
    ['arguments that throw while read', { toJSON: () => { throw new Error('unreadable'); } }, 'unreadable'],
  ])('refuses %s without posting it', async (_name, args, message) => {
    const { bridge, channel } = installed();
    expect(await outcome(bridge.invoke('x', args as unknown as Record<string, unknown>))).toEqual({ error: message });
    expect(channel.posted).toEqual([]);
  });

  it('delivers an event, parsed, synchronously, and drops text that is not JSON', () => {
    const { page, bridge } = installed();
    const details = delivered(page);
    bridge.deliver('changes', '{"tasks":[]}');
    expect(details).toEqual([{ event: 'changes', payload: { tasks: [] } }]);
    bridge.deliver('changes', '{"tasks":');
    bridge.deliver('changes', '');
    expect(details).toHaveLength(1);
  });

  it('keeps the JSON reader it found at its start when the page replaces it', () => {
    const { page, bridge, channel } = installed();
    const details = delivered(page);
    vi.spyOn(JSON, 'parse').mockImplementation(() => 'replaced');
    bridge.deliver('changes', '{"tasks":[]}');
    expect(details).toEqual([{ event: 'changes', payload: { tasks: [] } }]);
    void bridge.invoke('x', {});
    expect(channel.messages()).toEqual([['x', '{}', 'k3y']]);
  });
});

describe("the updater's download", () => {
  const progress: DownloadEvent = { kind: 'progress', chunkLength: 10 };

  it('hands the progress to its caller while it runs, and then ends the subscription', async () => {
    const { bridge, channel } = installed();
    const events: DownloadEvent[] = [];
    const download = bridge.updater.download((event) => events.push(event));
    expect(channel.messages()).toEqual([['event:listen', '{"event":"updater:download"}', 'k3y']]);
    channel.posted[0]!.reply('5');
    await settled();
    expect(channel.messages()[1]).toEqual(['updater:download', '{}', 'k3y']);
    bridge.deliver('updater:download', JSON.stringify(progress));
    bridge.deliver('changes', '{"kind":"finished"}');
    channel.posted[1]!.reply('null');
    expect(await outcome(download)).toEqual({ value: undefined });
    expect(channel.messages()[2]).toEqual(['event:unlisten', '{"id":5}', 'k3y']);
    bridge.deliver('updater:download', JSON.stringify(progress));
    expect(events).toEqual([progress]);
  });

  it('ends the subscription when the download fails, and rejects with its text', async () => {
    const { bridge, channel } = installed();
    const events: DownloadEvent[] = [];
    const download = bridge.updater.download((event) => events.push(event));
    channel.posted[0]!.reply('6');
    await settled();
    channel.posted[1]!.fail('The signature does not match');
    expect(await outcome(download)).toEqual({ error: 'The signature does not match' });
    expect(channel.messages()[2]).toEqual(['event:unlisten', '{"id":6}', 'k3y']);
    bridge.deliver('updater:download', JSON.stringify(progress));
    expect(events).toEqual([]);
  });

  it('stops listening without a call when the subscription is refused', async () => {
    const { bridge, channel } = installed();
    const events: DownloadEvent[] = [];
    const download = bridge.updater.download((event) => events.push(event));
    channel.posted[0]!.fail('not allowed');
    expect(await outcome(download)).toEqual({ error: 'not allowed' });
    expect(channel.posted).toHaveLength(1);
    bridge.deliver('updater:download', JSON.stringify(progress));
    expect(events).toEqual([]);
  });
});
