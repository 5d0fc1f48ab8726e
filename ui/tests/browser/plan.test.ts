// The plan view: timeline layout, dragging onto, along and off the timeline, events with their
// cache and failures, the header's figures and the day keys.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { CalEvent, EventsResult } from '../../src/bridge/records';
import { makeTask } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();
const READY = '[data-slot="plan-view"]';

function event(id: string, start: string, end: string, over: Partial<CalEvent> = {}): CalEvent {
  return { id, calendarId: 'cal', title: id, start, end, allDay: false, location: null, color: '#22C55E', ...over };
}

/** The screen y of a minute of the shown day. */
async function minuteY(page: Page, minute: number): Promise<number> {
  const box = (await page.locator('[data-slot="timeline"]').boundingBox())!;
  return box.y + minute;
}

async function scrollTimeline(page: Page, top: number) {
  await page.locator('[data-slot="timeline-scroller"]').evaluate((el, t) => (el.scrollTop = t), top);
}

async function dragMouse(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await page.mouse.up();
}

describe('timeline', () => {
  it('a 10:00 task and a 10:15 event share the width; an 11:00 block has it alone', async () => {
    const tasks = [
      makeTask({ summary: 'Ten', planned: '2025-03-05T09:00:00Z', plannedMinutes: 30 }),
      makeTask({ summary: 'Eleven', planned: '2025-03-05T10:00:00Z', plannedMinutes: 30 }),
    ];
    const events = [event('Meeting', '2025-03-05T09:15:00Z', '2025-03-05T10:00:00Z')];
    const { page } = await openList(suite, { view: 'plan', tasks, fixture: { events }, ready: READY });
    const ten = page.locator('[data-slot="task-block"]', { hasText: 'Ten' });
    const eleven = page.locator('[data-slot="task-block"]', { hasText: 'Eleven' });
    const meeting = page.locator('[data-slot="event-block"]');
    await meeting.waitFor();
    const [a, b, c] = [(await ten.boundingBox())!, (await meeting.boundingBox())!, (await eleven.boundingBox())!];
    const top = await minuteY(page, 0);
    expect([a.y - top, b.y - top, c.y - top]).toEqual([600, 615, 660]);
    expect(b.x).toBeGreaterThan(a.x + a.width - 1);
    expect(Math.abs(a.width - b.width)).toBeLessThan(2);
    expect(Math.abs(c.width - (a.width + b.width))).toBeLessThan(4);
    expect(await ten.locator('[data-slot="block-range"]').innerText()).toBe('10:00–10:30');
    expect(await page.locator('[data-slot="hour-line"]').allInnerTexts()).toHaveLength(23);
  });

  it('on the spring change day a task planned at 14:00 sits on the 14:00 line', async () => {
    const tasks = [makeTask({ summary: 'Two', planned: '2025-03-30T12:00:00Z', plannedMinutes: 60 })];
    const { page } = await openList(suite, { view: 'plan', tasks, at: new Date('2025-03-30T08:00:00Z'), ready: READY });
    const block = page.locator('[data-slot="task-block"]');
    await block.waitFor();
    const line = page.locator('[data-slot="hour-line"]', { hasText: '14:00' });
    expect((await block.boundingBox())!.y).toBe((await line.boundingBox())!.y);
  });
});

describe('dragging', () => {
  it('a tray task dropped with the pointer at 14:22 is planned at 14:00 for 30 minutes; a click opens it', async () => {
    const task = makeTask({ summary: 'Call Anna', due: '2025-03-05' });
    const { page, backend } = await openList(suite, { view: 'plan', tasks: [task], ready: READY });
    const card = page.locator('[data-slot="tray-card"]', { hasText: 'Call Anna' });
    const from = (await card.boundingBox())!;
    const timeline = (await page.locator('[data-slot="timeline-scroller"]').boundingBox())!;
    await scrollTimeline(page, 600);
    await dragMouse(page, { x: from.x + 80, y: from.y + 10 }, { x: timeline.x + timeline.width / 2, y: await minuteY(page, 14 * 60 + 22) });
    await expect.poll(() => backend.callsOf('update_task').map((c) => c.args)).toEqual([
      { id: task.id, patch: { planned: '2025-03-05T13:00:00Z', plannedMinutes: 30 } },
    ]);
    const block = page.locator('[data-slot="task-block"]', { hasText: 'Call Anna' });
    await block.waitFor();
    expect(await page.locator('[data-slot="tray-card"]').count()).toBe(0);
    const box = (await block.boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + 8);
    await expect.poll(() => block.getAttribute('class')).toContain('ring-2');
    expect(backend.callsOf('update_task')).toHaveLength(1);
  });

  it('a resize to 23:59 ends at 23:45; a block dragged into the tray is unplanned and shows there', async () => {
    const late = makeTask({ summary: 'Late', planned: '2025-03-05T22:00:00Z' });
    const noon = makeTask({ summary: 'Noon', planned: '2025-03-05T11:00:00Z', plannedMinutes: 60 });
    const { page, backend } = await openList(suite, { view: 'plan', tasks: [late, noon], ready: READY });
    await scrollTimeline(page, 2000);
    const handle = page.locator('[data-slot="task-block"]', { hasText: 'Late' }).locator('[data-slot="resize-handle"]');
    const h = (await handle.boundingBox())!;
    await dragMouse(page, { x: h.x + 20, y: h.y + 2 }, { x: h.x + 20, y: await minuteY(page, 1439) });
    await expect.poll(() => backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: late.id, patch: { planned: late.planned, plannedMinutes: 45 } }]);

    await scrollTimeline(page, 600);
    const block = (await page.locator('[data-slot="task-block"]', { hasText: 'Noon' }).boundingBox())!;
    const tray = (await page.locator('[data-slot="plan-tray"]').boundingBox())!;
    await dragMouse(page, { x: block.x + 40, y: block.y + 20 }, { x: tray.x + tray.width / 2, y: tray.y + tray.height / 2 });
    await expect.poll(() => backend.callsOf('update_task').length).toBe(2);
    expect(backend.callsOf('update_task')[1]!.args).toEqual({ id: noon.id, patch: { planned: null } });
    await page.locator('[data-slot="tray-card"]', { hasText: 'Noon' }).waitFor();
  });
});

describe('events and header', () => {
  it('asks for local midnights, keeps the events on a failure, shows the cache when coming back', async () => {
    const meeting = event('Standup', '2025-03-05T08:30:00Z', '2025-03-05T08:45:00Z');
    const { page, backend } = await openList(suite, { view: 'plan', fixture: { events: [meeting] }, ready: READY });
    await page.locator('[data-slot="event-block"]', { hasText: 'Standup' }).waitFor();
    expect(backend.callsOf('get_events')[0]!.args).toEqual({ from: '2025-03-04T23:00:00Z', to: '2025-03-05T23:00:00Z' });
    backend.failNext('get_events', 'The server is unreachable');
    await page.clock.runFor(300_000);
    await page.getByText('Saved events').waitFor();
    expect(await page.locator('[data-slot="event-block"]').count()).toBe(1);

    const next: EventsResult = { events: [], fetchedAt: '2025-03-05T09:20:00Z', error: null };
    backend.answerNext('get_events', next);
    await page.keyboard.press('ArrowRight');
    await page.getByRole('heading', { name: 'Thursday' }).waitFor();
    await expect.poll(() => page.locator('[data-slot="event-block"]').count()).toBe(0);
    expect(await page.locator('[data-slot="plan-subtitle"]').innerText()).toBe('6 March · 10 h free until 18:00');
    const back = backend.holdNext('get_events');
    await page.keyboard.press('t');
    await page.getByRole('heading', { name: 'Today' }).waitFor();
    await back.arrived;
    await page.locator('[data-slot="event-block"]', { hasText: 'Standup' }).waitFor();
    back.release();
  });

  it('on today at 19:00 there is no free figure', async () => {
    const tasks = [makeTask({ summary: 'Evening', planned: '2025-03-05T18:30:00Z', plannedMinutes: 90 })];
    const { page } = await openList(suite, { view: 'plan', tasks, at: new Date('2025-03-05T18:00:00Z'), ready: READY });
    await expect.poll(() => page.locator('[data-slot="plan-subtitle"]').innerText()).toBe('5 March · 1 h 30 min planned');
  });
});

describe('narrow and keys', () => {
  it('narrow: the tray is a strip; Escape clears the selection', async () => {
    const tasks = [makeTask({ summary: 'Planned', planned: '2025-03-05T10:00:00Z' })];
    const { page } = await openList(suite, { view: 'plan', tasks, narrow: true, ready: READY });
    await page.locator('[data-slot="plan-tray"]', { hasText: 'Nothing left to plan.' }).waitFor();
    const block = page.locator('[data-slot="task-block"]');
    await scrollTimeline(page, 600);
    await block.click({ position: { x: 60, y: 8 } });
    await expect.poll(() => block.getAttribute('class')).toContain('ring-2');
    await page.locator('[data-slot="plan-header"]').click({ position: { x: 300, y: 10 } });
    await page.keyboard.press('Escape');
    await expect.poll(() => block.getAttribute('class')).not.toContain('ring-2');
  });
});
