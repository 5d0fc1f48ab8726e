// A task row's icons are images made in the theme's colours: each is drawn in the colour of the
// theme shown, and a switch of theme draws them in the new one.
import { expect, it } from 'vitest';
import { makeTask } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openList } from './list-page';

const suite = useBrowserSuite();

it("a row's icons are drawn in the theme's colours, in the light and the dark theme", async () => {
  const tasks = [
    makeTask({ summary: 'Flagged', priority: 1, rrule: 'FREQ=DAILY' }),
    makeTask({ summary: 'Cancelled', priority: 5, status: 'cancelled' }),
  ];
  // Completed tasks shown: the cancelled one's box holds its cross.
  const list = await openList(suite, { tasks, storage: { 'quorvel-show-completed': 'true' } });
  await list.row('Cancelled').waitFor();
  await list.page.emulateMedia({ colorScheme: 'light' });
  // Per icon: the colour its image is drawn in, and the theme's colour it should be.
  const colours = () =>
    list.page.evaluate(() => {
      const root = getComputedStyle(document.documentElement);
      const drawn = (selector: string) => {
        const image = getComputedStyle(document.querySelector(selector)!).backgroundImage;
        return /stroke="([^"]+)"/.exec(decodeURIComponent(image))?.[1];
      };
      return {
        flag: [drawn('[data-slot="priority-flag"]'), root.getPropertyValue('--priority-high').trim()],
        repeats: [drawn('[aria-label="Repeats"]'), root.getPropertyValue('--muted-foreground').trim()],
        cross: [drawn('[data-status="cancelled"] > *'), root.getPropertyValue('--priority-medium').trim()],
      };
    });
  const light = await colours();
  for (const [drawn, theme] of Object.values(light)) expect(drawn).toBe(theme);

  // The theme follows the system's (as stored): the system turns dark.
  await list.page.emulateMedia({ colorScheme: 'dark' });
  await list.page.locator('html.dark').waitFor({ state: 'attached' });
  const dark = await colours();
  for (const [drawn, theme] of Object.values(dark)) expect(drawn).toBe(theme);
  expect(dark.flag[0]).not.toBe(light.flag[0]);
});

it('every icon image is drawn once out of sight while the page is idle, before a row first shows it', async () => {
  const list = await openList(suite, { tasks: [makeTask({ summary: 'Plain' })] });
  await list.row('Plain').waitFor();
  const warmUp = list.page.locator('[data-slot="icon-warm-up"]');
  await warmUp.waitFor({ state: 'attached' });
  const { made, drawn, size } = await list.page.evaluate(() => {
    const sheet = document.querySelector('style[data-slot="icon-images"]')!.textContent!;
    const box = document.querySelector<HTMLElement>('[data-slot="icon-warm-up"]')!;
    return {
      made: [...new Set([...sheet.matchAll(/\.(icon-image-\d+)\{/g)].map((m) => m[1]))].sort(),
      drawn: [...box.children].map((child) => child.classList[1]).sort(),
      size: [box.offsetWidth, box.offsetHeight],
    };
  });
  expect(made.length).toBeGreaterThan(10);
  expect(drawn).toEqual(made);
  expect(size).toEqual([0, 0]);
});
