// Screens of the built page as a person sees them, in the light and the dark theme: each test draws
// one screen, saves a screenshot (in $QUORVEL_SCREENSHOTS, else a folder under the system's
// temporary folder; the theme ends the file's name) and checks by the drawn boxes what the eye
// checks: nothing struck out, cut off, overlapping or squeezed together.
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import type { CalEvent, Task } from '../../src/bridge/records';
import { lowContrastTexts } from './harness/contrast-check.mjs';
import { FakeBackend } from './harness/fake-backend';
import { makeTask, signedOutFixture, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openDetail } from './detail-page';
import { openList } from './list-page';

const suite = useBrowserSuite();
const SHOTS = process.env.QUORVEL_SCREENSHOTS ?? join(tmpdir(), 'quorvel-layout');
mkdirSync(SHOTS, { recursive: true });

/** The horizontal gap between a heading's icon and the first letter of its text. */
async function iconGap(heading: Locator): Promise<number> {
  return heading.evaluate((h) => {
    const icon = h.querySelector('svg')!.getBoundingClientRect();
    const walker = document.createTreeWalker(h, NodeFilter.SHOW_TEXT, { acceptNode: (n) => (n.textContent!.trim() ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP) });
    const text = walker.nextNode()!;
    const range = document.createRange();
    const start = text.textContent!.search(/\S/);
    range.setStart(text, start);
    range.setEnd(text, start + 1);
    return range.getBoundingClientRect().left - icon.right;
  });
}

describe.each(['light', 'dark'])('layout (%s)', (theme) => {
  const storage = { 'quorvel-theme': theme };
  // Each screen kept is readable too: every text at its contrast against what is drawn behind it.
  const shoot = async (page: Page, name: string) => {
    await page.screenshot({ path: join(SHOTS, `${name}-${theme}.png`) });
    expect(await page.evaluate(lowContrastTexts)).toEqual([]);
  };

  it('plan: the now-line passes under an event, never through its title', async () => {
    const event: CalEvent = {
      id: 'standup', calendarId: 'cal', title: 'Team standup', start: '2025-03-05T08:55:00Z', end: '2025-03-05T09:40:00Z',
      allDay: false, location: 'Room 4', color: '#22C55E',
    };
    const { page } = await openList(suite, { view: 'plan', fixture: { events: [event] }, ready: '[data-slot="plan-view"]', storage });
    const block = page.locator('[data-slot="event-block"]');
    await block.waitFor();
    const line = page.locator('[data-slot="now-line"]');
    const title = block.getByText('Team standup');
    await title.scrollIntoViewIfNeeded();
    await shoot(page, 'plan-now-line');
    const [lineBox, titleBox] = [(await line.boundingBox())!, (await title.boundingBox())!];
    // Now (10:07) lies on the title's line: the point there belongs to the event, not to the line.
    expect(lineBox.y).toBeGreaterThanOrEqual(titleBox.y);
    expect(lineBox.y).toBeLessThanOrEqual(titleBox.y + titleBox.height);
    const onTop = await page.evaluate(
      ({ x, y }) => document.elementFromPoint(x, y)?.closest('[data-slot]')?.getAttribute('data-slot'),
      { x: titleBox.x + titleBox.width / 2, y: lineBox.y + 1 },
    );
    expect(onTop).toBe('event-block');
  });

  it('task list: the view subtitle is whole with the detail pane open', async () => {
    const task = makeTask({ summary: 'Buy stamps', listId: WORK, due: '2025-03-05' });
    const list = await openList(suite, { view: 'today', tasks: [task, makeTask({ listId: WORK, due: '2025-03-04' })], storage });
    await list.row('Buy stamps').click();
    await list.page.getByRole('region', { name: 'Task details' }).waitFor();
    const subtitle = list.page.locator('[data-slot="task-list-subtitle"]');
    expect(await subtitle.textContent()).toBe('Wednesday, 5 March · 2 tasks');
    await shoot(list.page, 'subtitle-with-pane');
    expect(await subtitle.evaluate((el) => el.scrollWidth - el.clientWidth)).toBeLessThanOrEqual(0);
  });

  it('detail pane: long notes end above the Subtasks block, and a link in them takes its own click', async () => {
    // Longer than the pane: the pane scrolls rather than the notes shrinking under the subtasks.
    const items = ['passport', 'charger', 'tickets', 'adapter', 'sun cream', 'hat', 'book', 'snacks', 'umbrella', 'camera', 'map', 'keys'];
    const notes = ['Packing list for the trip:', '', ...items.map((i) => `- ${i}`), '', 'Booking: https://example.org/booking/12345', 'Call the hotel before noon.'].join('\n');
    const parent = makeTask({ summary: 'Trip', listId: WORK, uid: 'TRIP', description: notes });
    const child = makeTask({ summary: 'Book train', listId: WORK, parentUid: 'TRIP' });
    const d = await openDetail(suite, parent, { tasks: [parent, child], storage });
    const view = d.pane.locator('[data-slot="notes-view"]');
    const subtasks = d.pane.locator('[data-slot="subtasks"]');
    await view.waitFor();
    const link = view.getByRole('link', { name: 'https://example.org/booking/12345' });
    await link.scrollIntoViewIfNeeded();
    await shoot(d.page, 'notes-and-subtasks');
    // The drawn text, not the notes' box: a box that shrank leaves its text running over what follows.
    const text = view.locator('[data-slot="notes-markdown"]');
    const [notesBox, textBox, subBox] = [(await view.boundingBox())!, (await text.boundingBox())!, (await subtasks.boundingBox())!];
    expect(textBox.y + textBox.height).toBeLessThanOrEqual(notesBox.y + notesBox.height);
    expect(notesBox.y + notesBox.height).toBeLessThanOrEqual(subBox.y);
    const box = (await link.boundingBox())!;
    const hit = await d.page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest('a')?.textContent ?? null, { x: box.x + box.width / 2, y: box.y + box.height / 2 });
    expect(hit).toBe('https://example.org/booking/12345');
    await link.click();
    await expect.poll(() => d.backend.callsOf('open_link').map((c) => c.args)).toEqual([{ url: 'https://example.org/booking/12345' }]);
  });

  it('history: a gap between icon and title, and every version that can be restored says so before it is opened', async () => {
    const task = makeTask({ summary: 'Pay rent', listId: WORK, due: '2025-03-07' });
    const older: Task = { ...task, due: '2025-03-03' };
    const list = await openList(suite, {
      tasks: [task],
      view: `list:${WORK}`,
      storage,
      fixture: { history: { [task.id]: [{ at: '2025-03-05T08:30:00Z', source: 'here', task }, { at: '2025-03-04T08:30:00Z', source: 'elsewhere', task: older }] } },
    });
    await list.row('Pay rent').click();
    await list.page.keyboard.press('h');
    const dialog = list.page.getByRole('dialog', { name: 'History' });
    const versions = dialog.locator('[data-slot="history-version"]');
    await versions.nth(1).waitFor();
    await shoot(list.page, 'history-dialog');
    const heading = dialog.getByRole('heading');
    expect(await iconGap(heading)).toBeGreaterThanOrEqual(6);
    // The current version cannot be restored; the older one offers it at once, and opening it
    // shows what restoring changes beside the button that does it.
    expect(await versions.nth(0).getByText('Restore…').count()).toBe(0);
    const offer = versions.nth(1).getByText('Restore…');
    expect(await offer.isVisible()).toBe(true);
    await offer.click();
    await dialog.locator('[data-slot="history-restore"]').getByRole('button', { name: 'Restore this version' }).waitFor();
    await shoot(list.page, 'history-dialog-opened');
  });

  it('snooze dialog: a gap between icon and title', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'Call Bob', listId: WORK })], view: `list:${WORK}`, storage });
    await list.row('Call Bob').click();
    await list.page.keyboard.press('Shift+Z');
    const heading = list.page.getByRole('dialog').getByRole('heading', { name: 'Snooze' });
    await heading.waitFor();
    await shoot(list.page, 'snooze-dialog');
    expect(await iconGap(heading)).toBeGreaterThanOrEqual(6);
  });

  it.each([
    ['wide', false],
    ['narrow', true],
  ])('welcome screen (%s): nothing scrolls, so no scroll bar shows', async (name, narrow) => {
    const { page } = await suite.open({ backend: new FakeBackend(signedOutFixture()), narrow, storage });
    const heading = page.locator('[data-frame="sign-in"]').getByRole('heading', { name: 'Welcome to Quorvel' });
    // Kept once its words have faded in.
    await expect
      .poll(() => heading.locator('span').evaluateAll((words) => words.every((w) => getComputedStyle(w).opacity === '1' && /^(none|blur\(0px\))$/.test(getComputedStyle(w).filter))))
      .toBe(true);
    await shoot(page, `welcome-${name}`);
    const scrolling = await page.evaluate(() =>
      [document.documentElement, ...document.querySelectorAll('body *')].flatMap((el) => {
        const style = getComputedStyle(el);
        const canScroll = (o: string) => o === 'auto' || o === 'scroll' || el === document.documentElement;
        const tall = canScroll(style.overflowY) && el.scrollHeight > el.clientHeight;
        const wide = canScroll(style.overflowX) && el.scrollWidth > el.clientWidth;
        return tall || wide ? [`${el.tagName}.${el.className} ${el.scrollWidth}x${el.scrollHeight} in ${el.clientWidth}x${el.clientHeight}`] : [];
      }),
    );
    expect(scrolling).toEqual([]);
  });

  it.each([
    ['a half hour', 30],
    ['a quarter of an hour', 15],
    ['an hour', 60],
  ])('plan: the time of a block of %s shows whole', async (_, minutes) => {
    const task = makeTask({ summary: 'Renew the gym membership before it ends', planned: '2025-03-05T08:45:00Z', plannedMinutes: minutes });
    const { page } = await openList(suite, { view: 'plan', tasks: [task], ready: '[data-slot="plan-view"]', storage });
    const block = page.locator('[data-slot="task-block"]');
    await block.waitFor();
    await block.scrollIntoViewIfNeeded();
    await shoot(page, `plan-block-${minutes}`);
    const range = block.locator('[data-slot="block-range"]');
    expect(await range.textContent()).toMatch(/^09:45–\d\d:\d\d$/);
    const [blockBox, rangeBox] = [(await block.boundingBox())!, (await range.boundingBox())!];
    expect(rangeBox.y).toBeGreaterThanOrEqual(blockBox.y);
    expect(rangeBox.y + rangeBox.height).toBeLessThanOrEqual(blockBox.y + blockBox.height + 0.5);
    expect(rangeBox.x + rangeBox.width).toBeLessThanOrEqual(blockBox.x + blockBox.width);
  });

  it.each([
    ['wide', false],
    ['narrow', true],
  ])('add bar (%s): the example in the focused field shows whole', async (name, narrow) => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'Call Bob', listId: WORK })], view: `list:${WORK}`, narrow, storage });
    const field = list.page.getByRole('textbox', { name: 'Add a task' });
    await field.focus();
    await expect.poll(() => field.getAttribute('placeholder')).toMatch(/^e\.g\. /);
    await shoot(list.page, `add-bar-example-${name}`);
    const fits = await field.evaluate((input: HTMLInputElement) => {
      const canvas = document.createElement('canvas').getContext('2d')!;
      const style = getComputedStyle(input);
      canvas.font = style.font;
      return canvas.measureText(input.placeholder).width <= input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    });
    expect(fits).toBe(true);
  });

  it('save search: typed text is drawn in the text colour, not the placeholder\'s', async () => {
    const list = await openList(suite, { tasks: [makeTask({ summary: 'A', categories: ['work'] })], view: 'all', storage });
    const { page } = list;
    await page.getByRole('searchbox', { name: 'Search or filter' }).fill('#work');
    await page.getByRole('button', { name: 'Save search' }).click();
    const dialog = page.getByRole('dialog', { name: 'Save search' });
    const name = dialog.getByRole('textbox', { name: 'Name' });
    await name.fill('Work');
    await shoot(page, 'save-search');
    const looks = async (field: typeof name) =>
      field.evaluate((input) => {
        const style = getComputedStyle(input);
        return { text: style.color, placeholder: getComputedStyle(input, '::placeholder').color, font: `${style.fontFamily} ${style.fontWeight} ${style.fontSize}` };
      });
    const shown = [await looks(name), await looks(dialog.getByRole('textbox', { name: 'Search' }))];
    for (const { text, placeholder } of shown) {
      expect(text).not.toBe(placeholder);
      expect(text).toBe(await dialog.evaluate((d) => getComputedStyle(d).color));
    }
    // A thin fallback monospace font drew the search lighter than the name, like a placeholder.
    expect(shown[1]!.font).toBe(shown[0]!.font);
  });
});
