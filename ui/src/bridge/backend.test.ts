import { describe, expect, it, vi } from 'vitest';
import { createBackend, errorOf, invokeOn, NO_SHELL_MESSAGE } from './backend';
import { DELIVER_EVENT, type QuorvelShell } from './shell';

function fakeShell(invoke: QuorvelShell['invoke'] = () => Promise.resolve(null)) {
  let next = 1;
  const calls: string[] = [];
  const shell: QuorvelShell = {
    label: 'main',
    invoke,
    listen: (event) => {
      calls.push(`listen ${event}`);
      return Promise.resolve(next++);
    },
    unlisten: (id) => {
      calls.push(`unlisten ${id}`);
      return Promise.resolve();
    },
    deliver: () => {},
    version: () => Promise.resolve('1.0.0'),
    updater: { check: () => Promise.resolve(null), download: () => Promise.resolve(), install: () => Promise.resolve() },
    restart: () => Promise.resolve(),
  };
  return { shell, calls };
}

function deliver(target: EventTarget, event: string, payload: unknown) {
  target.dispatchEvent(new CustomEvent(DELIVER_EVENT, { detail: { event, payload } }));
}

describe('errorOf', () => {
  it.each([
    ['A task needs a title', 'A task needs a title'],
    [new Error('“Shared” is read-only'), '“Shared” is read-only'],
    [42, '42'],
    [null, 'null'],
    [{ toString: () => 'odd' }, 'odd'],
  ])('keeps the native text of %j', (rejection, message) => {
    const error = errorOf(rejection);
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe(message);
  });
});

describe('invokeOn', () => {
  it('passes the command and arguments and answers the result', async () => {
    const invoke = vi.fn(() => Promise.resolve({ revision: 3 }));
    const backend = createBackend(fakeShell(invoke).shell, new EventTarget());
    await expect(invokeOn(Promise.resolve(backend), 'get_snapshot')).resolves.toEqual({ revision: 3 });
    expect(invoke).toHaveBeenCalledWith('get_snapshot', {});
  });

  it('rejects with an Error carrying the rejection text unchanged', async () => {
    const backend = createBackend(fakeShell(() => Promise.reject('A task needs a title')).shell, new EventTarget());
    const failure = invokeOn(Promise.resolve(backend), 'create_task', { listId: 'l', task: {} });
    await expect(failure).rejects.toBeInstanceOf(Error);
    await expect(failure).rejects.toHaveProperty('message', 'A task needs a title');
  });

  it('without the shell every call fails with one fixed text', async () => {
    const backend = createBackend(undefined, undefined);
    await expect(invokeOn(Promise.resolve(backend), 'get_snapshot')).rejects.toHaveProperty('message', NO_SHELL_MESSAGE);
    await expect(invokeOn(Promise.resolve(backend), 'sync_now')).rejects.toHaveProperty('message', NO_SHELL_MESSAGE);
  });
});

describe('listen', () => {
  it('hands each subscriber the payload of its own event only', async () => {
    const target = new EventTarget();
    const backend = createBackend(fakeShell().shell, target);
    const seen: unknown[] = [];
    await backend.listen('notices', (p) => seen.push(['a', p]));
    await backend.listen('notices', (p) => seen.push(['b', p]));
    await backend.listen('open-task', (p) => seen.push(['c', p]));
    deliver(target, 'notices', ['x']);
    expect(seen).toEqual([
      ['a', ['x']],
      ['b', ['x']],
    ]);
  });

  it('drops the local listener before ending the subscription, once', async () => {
    const target = new EventTarget();
    const { shell, calls } = fakeShell();
    const unlisten = vi.spyOn(shell, 'unlisten');
    const backend = createBackend(shell, target);
    const seen: unknown[] = [];
    const stop = await backend.listen('changes', (p) => seen.push(p));
    unlisten.mockImplementation((id) => {
      // By the time the shell is asked, an event no longer reaches the callback.
      deliver(target, 'changes', 'late');
      calls.push(`unlisten ${id}`);
      return Promise.resolve();
    });
    stop();
    stop();
    expect(seen).toEqual([]);
    expect(calls).toEqual(['listen changes', 'unlisten 1']);
  });

  it('a failing subscriber does not keep the others from the event', async () => {
    const target = new EventTarget();
    const backend = createBackend(fakeShell().shell, target);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: unknown[] = [];
    await backend.listen('notices', () => {
      throw new Error('boom');
    });
    await backend.listen('notices', (p) => seen.push(p));
    deliver(target, 'notices', ['y']);
    expect(seen).toEqual([['y']]);
    expect(error).toHaveBeenCalledOnce();
    error.mockRestore();
  });
});
