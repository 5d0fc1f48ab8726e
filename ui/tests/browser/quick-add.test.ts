// The quick-add window in Chromium with the fake bridge: list loading and the ready signal, adding
// with Enter and Shift+Enter, refusals, typed list names, the signed-out window and reopening.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBackend } from './harness/fake-backend';
import { HOME, makeFixture, makeList, SHARED, signedOutFixture, WORK, type Fixture } from './harness/fixture';
import { useBrowserSuite } from './harness/session';

const suite = useBrowserSuite();

const GROCERIES = `${HOME}groceries/`;
/** Wednesday, 5 March 2025, 10:07 in Berlin. */
const WEDNESDAY = new Date('2025-03-05T09:07:00Z');
const PLACEHOLDER = 'New task — e.g. Buy stamps tomorrow 3pm !1 #work @personal';

function quickAddFixture(over: Partial<Fixture> = {}): Fixture {
  return makeFixture({
    lists: [
      makeList({ id: SHARED, name: 'Shared', order: 0, readOnly: true }),
      makeList({ id: WORK, name: 'Work', color: '#22C55EFF', order: 2 }),
      makeList({ id: GROCERIES, name: 'Groceries', color: '#F97316FF', order: 1 }),
    ],
    ...over,
  });
}

interface Options {
  fixture?: Fixture;
  storage?: Record<string, string>;
  /** Stops the page clock before the page loads; time then moves only with `clock.runFor`. */
  paused?: boolean;
  prepare?(backend: FakeBackend): void;
}

async function openQuickAdd(options: Options = {}) {
  const backend = new FakeBackend(options.fixture ?? quickAddFixture(), () => WEDNESDAY);
  options.prepare?.(backend);
  const opened = await suite.open({ backend, label: 'quick-add', storage: options.storage, clock: options.paused ? WEDNESDAY : undefined, navigate: false });
  if (options.paused) await opened.page.clock.pauseAt(WEDNESDAY.getTime() + 1000);
  await opened.goto();
  const { page } = opened;
  const field = page.getByRole('textbox', { name: 'New task' });
  await field.waitFor();
  return {
    page,
    backend,
    field,
    select: page.getByRole('combobox', { name: 'List' }),
    badges: () => page.locator('[data-badge]').allInnerTexts(),
    placeholder: () => field.getAttribute('placeholder'),
    listIds: () => backend.callsOf('create_task').map((c) => c.args.listId),
  };
}

/** Lets the page finish what its last answers started. */
const settle = (page: Page) => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
const focusedLabel = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? null);

describe('quick-add window', () => {
  it('signals ready once, after its first list load, and offers only writable lists in order', async () => {
    let hold!: ReturnType<FakeBackend['holdNext']>;
    const q = await openQuickAdd({ prepare: (b) => (hold = b.holdNext('get_snapshot')) });
    await hold.arrived;
    await settle(q.page);
    expect(q.backend.callsOf('window_ready')).toEqual([]);
    hold.release();
    await expect.poll(() => q.backend.callsOf('window_ready').length).toBe(1);
    expect(await q.select.locator('option').allInnerTexts()).toEqual(['Groceries', 'Work']);
    expect(await q.select.inputValue()).toBe(GROCERIES);
    expect(await q.placeholder()).toBe(PLACEHOLDER);
    const hints = () => q.page.locator('[data-hint]:visible').allTextContents();
    expect(await hints()).toEqual(['Enter add', 'Shift Enter add another', 'Esc close']);
    await q.page.setViewportSize({ width: 480, height: 132 });
    await expect.poll(hints).toEqual(['Esc close']);
    await q.backend.emit('quick-add-open', null);
    await expect.poll(() => q.backend.callsOf('get_snapshot').length).toBe(2);
    await settle(q.page);
    expect(q.backend.callsOf('window_ready')).toHaveLength(1);
  });

  it('Enter sends the six fields to the target list and hides the window 350 ms later', async () => {
    const q = await openQuickAdd({ paused: true });
    await q.field.fill('Pay rent tomorrow 9am !1 #home every month');
    await expect.poll(q.badges).toEqual(['Tomorrow 09:00', 'High', 'Every month', 'home']);
    await q.field.press('Enter');
    await expect.poll(() => q.backend.callsOf('create_task').length).toBe(1);
    const { args } = q.backend.callsOf('create_task')[0]!;
    expect(args).toStrictEqual({
      listId: GROCERIES,
      task: { summary: 'Pay rent', due: '2025-03-06T08:00:00Z', start: null, priority: 1, categories: ['home'], rrule: 'FREQ=MONTHLY' },
    });
    expect(Object.keys(args.task as object)).toEqual(['summary', 'due', 'start', 'priority', 'categories', 'rrule']);
    await expect.poll(q.placeholder).toBe('Added to Groceries');
    expect(await q.field.inputValue()).toBe('');
    await q.page.clock.runFor(349);
    expect(q.backend.callsOf('hide_quick_add')).toEqual([]);
    await q.page.clock.runFor(1);
    await expect.poll(() => q.backend.callsOf('hide_quick_add').length).toBe(1);
  });

  it('Shift+Enter adds and stays, with the confirmation as the placeholder until typing', async () => {
    const q = await openQuickAdd({ paused: true });
    await q.field.fill('Buy stamps');
    await q.field.press('Shift+Enter');
    await expect.poll(q.placeholder).toBe('Added to Groceries');
    expect(await q.field.inputValue()).toBe('');
    expect(await q.page.locator('[data-icon="check"]').count()).toBe(1);
    expect(q.backend.callsOf('create_task')[0]!.args.task).toStrictEqual({ summary: 'Buy stamps', due: null, start: null, priority: null, categories: [], rrule: null });
    await q.page.clock.runFor(2000);
    expect(q.backend.callsOf('hide_quick_add')).toEqual([]);
    await q.field.pressSequentially('x');
    await q.field.press('Backspace');
    expect(await q.placeholder()).toBe(PLACEHOLDER);
    expect(await q.page.locator('[data-icon="plus"]').count()).toBe(1);
  });

  it('adds once while busy; a refused add keeps the text and shows the message; reopening clears both and refocuses; Esc hides', async () => {
    let hold!: ReturnType<FakeBackend['holdNext']>;
    const q = await openQuickAdd({ prepare: (b) => (hold = b.holdNext('create_task')) });
    await q.field.fill('Buy stamps #post');
    await q.field.press('Enter');
    await hold.arrived;
    await q.field.press('Shift+Enter');
    await settle(q.page);
    expect(q.backend.callsOf('create_task')).toHaveLength(1);
    hold.fail('This list no longer exists');
    await q.page.getByRole('alert').filter({ hasText: 'This list no longer exists' }).waitFor();
    expect(await q.field.inputValue()).toBe('Buy stamps #post');
    expect(await q.badges()).toEqual(['post']);
    await settle(q.page);
    expect(q.backend.callsOf('hide_quick_add')).toEqual([]);

    await q.field.blur();
    await q.backend.emit('quick-add-open', null);
    await expect.poll(() => q.field.inputValue()).toBe('');
    expect(await q.page.getByRole('alert').count()).toBe(0);
    await expect.poll(() => focusedLabel(q.page)).toBe('New task');
    expect(q.backend.callsOf('get_snapshot')).toHaveLength(2);

    await q.page.keyboard.press('Escape');
    await expect.poll(() => q.backend.callsOf('hide_quick_add').length).toBe(1);
  });

  it('a typed list name picks its list and locks the selector; an unknown one goes to the selected list', async () => {
    const q = await openQuickAdd({ storage: { 'quorvel-default-list': JSON.stringify(WORK) } });
    expect(await q.select.inputValue()).toBe(WORK);

    await q.field.fill('Milk @groc');
    await expect.poll(q.badges).toEqual(['Groceries']);
    expect(await q.select.isDisabled()).toBe(true);
    expect(await q.select.inputValue()).toBe(GROCERIES);
    await q.field.press('Shift+Enter');
    await expect.poll(q.listIds).toEqual([GROCERIES]);

    for (const [line, name] of [['Call @nolist', 'nolist'], ['Sync @shared', 'shared']]) {
      await q.field.fill(line!);
      await expect.poll(q.badges).toEqual([`No list “${name}”`]);
      expect(await q.page.locator('[data-badge="list"]').evaluate((el) => el.className)).toContain('text-destructive');
      expect(await q.select.isEnabled()).toBe(true);
      expect(await q.select.inputValue()).toBe(WORK);
    }
    await q.field.press('Shift+Enter');
    await expect.poll(q.listIds).toEqual([GROCERIES, WORK]);

    await q.select.selectOption(GROCERIES);
    await expect.poll(() => q.page.evaluate(() => localStorage.getItem('quorvel-default-list'))).toBe(JSON.stringify(GROCERIES));
    await expect.poll(() => focusedLabel(q.page)).toBe('New task');
  });

  it.each([
    ['signed out', { fixture: signedOutFixture() }],
    ['the snapshot fails', { prepare: (b: FakeBackend) => b.failNext('get_snapshot', 'The task cache could not be read') }],
  ] as [string, Options][])('%s: "Sign in to Quorvel first", and Enter sends nothing', async (_case, options) => {
    const q = await openQuickAdd(options);
    await q.page.getByText('Sign in to Quorvel first').waitFor();
    expect(await q.select.count()).toBe(0);
    await expect.poll(() => q.backend.callsOf('window_ready').length).toBe(1);
    await q.field.fill('Buy stamps');
    await q.field.press('Enter');
    await settle(q.page);
    expect(q.backend.callsOf('create_task')).toEqual([]);
    expect(await q.field.inputValue()).toBe('Buy stamps');
  });
});
