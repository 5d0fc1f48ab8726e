// Where the keyboard is: every dialog, menu and toast gives the focus back to what opened it or to
// the list's selected row; the list box takes the keys' focus when nothing holds it; the page,
// tree and pane keys; and the names that say what and which.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBackend } from './harness/fake-backend';
import { clippedRing } from './harness/ring-clip';
import { makeTask, signedOutFixture, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { openDetail } from './detail-page';
import { openList } from './list-page';

const suite = useBrowserSuite();
const LIST_BOX = 'slot:task-listbox';

/** What holds the focus: "slot:…" for an element with a data-slot, "label:…" for a named one, else its tag; "body" for none. */
function focused(page: Page): Promise<string> {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'body';
    const slot = el.getAttribute('data-slot');
    if (slot) return `slot:${slot}`;
    const label = el.getAttribute('aria-label') ?? el.textContent?.trim();
    return label ? `label:${label}` : el.tagName.toLowerCase();
  });
}

/** The name the focused element has by its own aria-label, or null. */
function focusedLabel(page: Page): Promise<string | null> {
  return page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? null);
}

/** The title of the row the list box's active descendant names, or null. */
function activeRow(page: Page): Promise<string | null> {
  return page.evaluate(() => {
    const box = document.querySelector('[data-slot="task-listbox"]');
    const id = box?.getAttribute('aria-activedescendant');
    return id ? (document.getElementById(id)?.querySelector('[data-slot="row-title"]')?.textContent ?? null) : null;
  });
}

function abc() {
  return ['A', 'B', 'C'].map((summary, i) => makeTask({ summary, uid: summary, listId: WORK, sortOrder: (i + 1) * 1024 }));
}

describe('focus goes back', () => {
  // Each case starts with row B selected and the list box holding the keyboard, opens something
  // with the keyboard and closes it; the focus is then where it says.
  const cases: [string, (page: Page) => Promise<void>, string][] = [
    ['Esc in the palette', async (page) => {
      await page.keyboard.press('Control+k');
      await page.getByRole('dialog', { name: 'Command palette' }).waitFor();
      await page.keyboard.press('Escape');
    }, LIST_BOX],
    ['choosing a task in the palette', async (page) => {
      await page.keyboard.press('Control+k');
      await page.keyboard.type('C');
      await page.locator('[cmdk-item]', { hasText: 'C' }).first().waitFor();
      await page.keyboard.press('Enter');
    }, LIST_BOX],
    ['Esc in Settings', async (page) => {
      await page.keyboard.press('Control+,');
      await page.getByRole('dialog', { name: 'Settings' }).waitFor();
      await page.keyboard.press('Escape');
    }, LIST_BOX],
    ['Esc in History', async (page) => {
      await page.keyboard.press('h');
      await page.getByRole('dialog', { name: 'History' }).waitFor();
      await page.keyboard.press('Escape');
    }, LIST_BOX],
    ['Esc in the row menu from Shift+F10', async (page) => {
      await page.keyboard.press('Shift+F10');
      await page.getByRole('menu').waitFor();
      await page.keyboard.press('Escape');
    }, LIST_BOX],
    ['Esc in the title field', async (page) => {
      await page.keyboard.press('Enter');
      await expect.poll(() => focused(page)).toBe('slot:detail-title');
      await page.keyboard.press('Escape');
    }, LIST_BOX],
    ['Enter in the title field', async (page) => {
      await page.keyboard.press('F2');
      await expect.poll(() => focused(page)).toBe('slot:detail-title');
      await page.keyboard.press('Enter');
    }, LIST_BOX],
    ['Esc on a control of the detail pane', async (page) => {
      await page.getByRole('button', { name: 'Add due date' }).focus();
      await page.keyboard.press('Escape');
    }, LIST_BOX],
    ['Undo in a toast', async (page) => {
      await page.keyboard.press('i');
      const undo = page.locator('[data-sonner-toast]', { hasText: 'In progress' }).getByRole('button', { name: 'Undo' });
      await undo.focus();
      await page.keyboard.press('Enter');
    }, LIST_BOX],
    ['Esc in the add bar', async (page) => {
      await page.keyboard.press('n');
      await expect.poll(() => focused(page)).toBe('label:Add a task');
      await page.keyboard.press('Escape');
    }, LIST_BOX],
    ['a page reload', async (page) => {
      await page.reload();
      await page.locator('[data-slot="task-listbox"]').waitFor();
    }, LIST_BOX],
  ];

  it.each(cases)('after %s', async (_, act, expected) => {
    const list = await openList(suite, { tasks: abc(), view: `list:${WORK}` });
    const { page } = list;
    await list.row('B').click();
    await page.locator('[data-slot="task-detail"]').waitFor();
    await act(page);
    await expect.poll(() => focused(page)).toBe(expected);
    // The list box names a selected row to assistive technology.
    expect(await activeRow(page)).toBe((await list.selected())[0] ?? null);
  });

  it('after Save and Esc in Custom repeat: to the repeat selector', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Water', listId: WORK, due: '2025-03-06' }));
    const { page } = d;
    const repeat = d.pane.getByRole('combobox', { name: 'Repeat' });
    for (const close of ['Escape', 'Save']) {
      await repeat.focus();
      await page.keyboard.press('Enter');
      await page.getByRole('option', { name: 'Custom…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Custom repeat' });
      await dialog.waitFor();
      if (close === 'Escape') await page.keyboard.press('Escape');
      else await dialog.getByRole('button', { name: 'Save' }).click();
      await dialog.waitFor({ state: 'detached' });
      await expect.poll(() => focusedLabel(page), { message: close }).toBe('Repeat');
    }
  });

  it('after Esc in "Add new tasks to": to its button; after a pick: to the add bar', async () => {
    const list = await openList(suite, { tasks: abc(), view: 'all' });
    const { page } = list;
    const picker = page.locator('[data-slot="add-bar-list"]');
    await picker.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('menu').waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => focused(page)).toBe('slot:add-bar-list');
    await page.keyboard.press('Enter');
    await page.getByRole('menuitemradio', { name: 'Work' }).click();
    await expect.poll(() => focused(page)).toBe('label:Add a task');
  });

  it('after creating a list: to the button that opened the dialog', async () => {
    const list = await openList(suite, { view: 'all' });
    const { page } = list;
    const button = page.getByRole('button', { name: 'New list' });
    await button.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('textbox', { name: 'Name' }).fill('Groceries');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Groceries' }).waitFor();
    await expect.poll(() => focusedLabel(page)).toBe('New list');
  });

  it('after settling a conflict: to the list box', async () => {
    const task = makeTask({ summary: 'Call Bob', listId: WORK });
    const list = await openList(suite, {
      tasks: [task],
      fixture: { conflicts: [{ id: task.id, listId: WORK, mine: task, theirs: { ...task, summary: 'Call Robert' }, at: '2025-03-05T09:00:00Z' }] },
      view: `list:${WORK}`,
    });
    const { page } = list;
    await page.locator('[data-frame="conflict-banner"]').getByRole('button', { name: 'Choose versions' }).click();
    const dialog = page.getByRole('dialog', { name: 'Changed on two devices' });
    // The choices say which side and which field they are, and their focus ring is drawn whole
    // inside the rows' scrolling box.
    const choice = dialog.getByRole('button', { name: /^Title on the other device: .*Call Robert/ });
    await choice.focus();
    // A key pressed shows the keyboard's ring on the focused choice.
    await page.keyboard.press('Shift');
    expect(await choice.evaluate((el) => getComputedStyle(el).outlineStyle)).not.toBe('none');
    expect(await page.evaluate(clippedRing)).toEqual([]);
    await choice.click();
    await dialog.getByRole('button', { name: 'Keep the other version' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => focused(page)).toBe(LIST_BOX);
  });

  it('after signing in: to the list box', async () => {
    const backend = new FakeBackend(signedOutFixture());
    const { page } = await suite.open({ backend });
    await page.locator('#server').fill('dav.example.org');
    await page.locator('#username').fill('alice');
    await page.locator('#password').fill('s3cret');
    await page.locator('#password').press('Enter');
    await page.locator('[data-frame="layout"]').waitFor();
    await expect.poll(() => focused(page)).toBe(LIST_BOX);
  });

  it('a list key pressed while nothing holds the focus gives it to the list box first', async () => {
    const list = await openList(suite, { tasks: abc(), view: `list:${WORK}` });
    const { page } = list;
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    expect(await focused(page)).toBe('body');
    await page.keyboard.press('j');
    expect(await list.selected()).toEqual(['A']);
    expect(await focused(page)).toBe(LIST_BOX);
    expect(await activeRow(page)).toBe('A');
  });
});

describe('keys of the list', () => {
  it('Page Down and Page Up move the selection by the rows the list box shows', async () => {
    const tasks = Array.from({ length: 200 }, (_, n) => makeTask({ summary: `Row ${String(n).padStart(3, '0')}`, listId: WORK, sortOrder: (n + 1) * 1024 }));
    const list = await openList(suite, { tasks, view: `list:${WORK}` });
    const { page } = list;
    await page.keyboard.press('Home');
    const shown = await page.locator('[data-slot="task-listbox"]').evaluate((box) => {
      const row = box.querySelector<HTMLElement>('[role="option"]')!;
      return Math.floor(box.clientHeight / row.offsetHeight);
    });
    expect(shown).toBeGreaterThan(3);
    const index = async () => Number((await list.selected())[0]!.slice(4));
    await page.keyboard.press('PageDown');
    expect(await index()).toBe(shown);
    await page.keyboard.press('PageDown');
    expect(await index()).toBe(2 * shown);
    // The selected row is in view, and the next arrow goes on from there.
    const inView = () =>
      page.evaluate(() => {
        const box = document.querySelector('[data-slot="task-listbox"]')!.getBoundingClientRect();
        const row = document.querySelector('[role="option"][aria-selected="true"]')!.getBoundingClientRect();
        return row.top >= box.top - 1 && row.bottom <= box.bottom + 1;
      });
    await expect.poll(inView).toBe(true);
    await page.keyboard.press('ArrowDown');
    expect(await index()).toBe(2 * shown + 1);
    await page.keyboard.press('PageUp');
    expect(await index()).toBe(shown + 1);
    await page.keyboard.press('PageUp');
    await page.keyboard.press('PageUp');
    expect(await index()).toBe(0);
    await page.keyboard.press('End');
    await page.keyboard.press('PageDown');
    expect(await index()).toBe(199);
  });

  it('Right and Left open, walk and fold subtasks; the parent row says whether it is expanded', async () => {
    const parent = makeTask({ summary: 'P', uid: 'P', listId: WORK, sortOrder: 1024 });
    const child = makeTask({ summary: 'P1', uid: 'P1', listId: WORK, parentUid: 'P', sortOrder: 1024 });
    const other = makeTask({ summary: 'Q', uid: 'Q', listId: WORK, sortOrder: 2048 });
    const list = await openList(suite, { tasks: [parent, child, other], view: `list:${WORK}` });
    const { page } = list;
    // The state is in the row's name too.
    const expanded = async () => {
      const state = await list.row('P').getAttribute('aria-expanded');
      const named = await list.page.getByRole('option', { name: `P, subtasks ${state === 'true' ? 'shown' : 'hidden'}, 0 of 1 done`, exact: true }).count();
      return named === 1 ? state : `${state} (not in the name)`;
    };
    await page.keyboard.press('Home');
    expect(await expanded()).toBe('true');
    expect(await list.row('Q').getAttribute('aria-expanded')).toBeNull();
    const steps: [string, string[], string[], string | null][] = [
      ['ArrowLeft', ['P', 'Q'], ['P'], 'false'],
      ['ArrowLeft', ['P', 'Q'], ['P'], 'false'],
      ['ArrowRight', ['P', 'P1', 'Q'], ['P'], 'true'],
      ['ArrowRight', ['P', 'P1', 'Q'], ['P1'], 'true'],
      ['ArrowRight', ['P', 'P1', 'Q'], ['P1'], 'true'],
      ['ArrowLeft', ['P', 'P1', 'Q'], ['P'], 'true'],
    ];
    for (const [key, titles, selected, state] of steps) {
      await page.keyboard.press(key);
      await expect.poll(() => list.titles(), { message: key }).toEqual(titles);
      expect(await list.selected(), key).toEqual(selected);
      expect(await expanded(), key).toBe(state);
    }
    expect(list.backend.callsOf('update_task')).toEqual([]);
  });

  it('F6 and Shift+F6 go round the sidebar, the list and the detail pane', async () => {
    const list = await openList(suite, { tasks: abc(), view: `list:${WORK}` });
    const { page } = list;
    await list.row('A').click();
    await page.locator('[data-slot="task-detail"]').waitFor();
    const order: string[] = [];
    for (let i = 0; i < 4; i += 1) {
      await page.keyboard.press('F6');
      order.push(await focused(page));
    }
    expect(order).toEqual(['slot:detail-title', 'slot:sidebar-entry', LIST_BOX, 'slot:detail-title']);
    await page.keyboard.press('Shift+F6');
    expect(await focused(page)).toBe(LIST_BOX);
    await page.keyboard.press('Shift+F6');
    expect(await focused(page)).toBe('slot:sidebar-entry');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-current'))).toBe('page');
  });

  it('Space completes a row and the list follows it into "Completed"', async () => {
    const tasks = Array.from({ length: 60 }, (_, n) => makeTask({ summary: `Row ${String(n).padStart(2, '0')}`, listId: WORK, sortOrder: (n + 1) * 1024 }));
    const list = await openList(suite, { tasks, view: `list:${WORK}`, storage: { 'quorvel-show-completed': 'true' } });
    const { page } = list;
    await page.keyboard.press('Home');
    await page.keyboard.press('Space');
    await expect.poll(() => list.row('Row 00').getAttribute('aria-checked')).toBe('true');
    await expect
      .poll(() =>
        page.evaluate(() => {
          const box = document.querySelector('[data-slot="task-listbox"]')!.getBoundingClientRect();
          const row = document.querySelector('[role="option"][aria-selected="true"]');
          if (!row || row.closest('[data-section]')?.getAttribute('data-section') !== 'done') return 'not in Completed';
          const place = row.getBoundingClientRect();
          return place.top >= box.top - 1 && place.bottom <= box.bottom + 1 ? 'in view' : 'out of view';
        }),
      )
      .toBe('in view');
  });

  it('the row menu from Shift+F10 opens at its row', async () => {
    const list = await openList(suite, { tasks: abc(), view: `list:${WORK}` });
    const { page } = list;
    await list.row('B').click();
    await page.keyboard.press('Shift+F10');
    const menu = page.getByRole('menu');
    await menu.waitFor();
    const row = (await list.row('B').boundingBox())!;
    const placed = (await menu.boundingBox())!;
    expect(Math.abs(placed.y - (row.y + row.height))).toBeLessThan(24);
  });
});

describe('names', () => {
  it('a done row says so in its name; date and reminder buttons say what they are', async () => {
    const done = makeTask({ summary: 'Filed taxes', listId: WORK, status: 'completed', sortOrder: 1024 });
    const open = makeTask({ summary: 'Pay rent', listId: WORK, due: '2025-03-06T09:00:00Z', sortOrder: 2048 });
    const d = await openDetail(suite, open, { tasks: [done, open], storage: { 'quorvel-show-completed': 'true' } });
    const { page } = d;
    expect(await page.getByRole('option', { name: 'Filed taxes, done', exact: true }).count()).toBe(1);
    expect(await page.getByRole('option', { name: /^Pay rent/ }).getAttribute('aria-checked')).toBe('false');
    const due = d.pane.getByRole('button', { name: 'Due: Tomorrow 10:00' });
    expect(await d.pane.getByRole('button', { name: /^Reminder: .* \(automatic\)$/ }).count()).toBe(1);
    await due.click();
    const picker = page.getByRole('dialog', { name: 'Due date' });
    await picker.waitFor();
    // A time that is none stays, with a message, on Enter.
    const time = picker.getByRole('textbox', { name: 'Time' });
    await time.fill('25:99');
    await time.press('Enter');
    await picker.getByRole('alert').filter({ hasText: 'Not a time' }).waitFor();
    expect(await time.inputValue()).toBe('25:99');
    expect(await time.getAttribute('aria-invalid')).toBe('true');
    expect(d.patches()).toEqual([]);
    await time.fill('9:30');
    expect(await picker.getByRole('alert').count()).toBe(0);
    await time.press('Enter');
    await expect.poll(() => d.patches()).toEqual([{ due: '2025-03-06T08:30:00Z' }]);
  });

  it('the settings info tip is reached by the keyboard', async () => {
    const list = await openList(suite, { view: 'all' });
    const { page } = list;
    await page.keyboard.press('Control+,');
    const info = page.getByRole('dialog', { name: 'Settings' }).getByRole('button', { name: 'About the automatic reminder' });
    await info.focus();
    await page.getByRole('tooltip').filter({ hasText: 'For tasks with a due time and no reminder of their own' }).waitFor();
  });
});

describe('editing fields', () => {
  it('the repeat interval keeps its number when a letter is typed', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Water', listId: WORK, due: '2025-03-06' }));
    const { page } = d;
    await d.pane.getByRole('combobox', { name: 'Repeat' }).click();
    await page.getByRole('option', { name: 'Custom…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Custom repeat' });
    const interval = dialog.getByRole('spinbutton', { name: 'Interval' });
    await interval.fill('12');
    await interval.press('a');
    await interval.blur();
    expect(await interval.inputValue()).toBe('12');
    expect(await dialog.locator('[data-slot="repeat-description"]').innerText()).toContain('12');
  });

  it('a long wrapped title shows whole while edited, and End goes to its end', async () => {
    const summary = 'A very long title that goes on and on about the many things to bring to the meeting on Thursday';
    const d = await openDetail(suite, makeTask({ summary, listId: WORK }));
    const title = d.pane.getByRole('textbox', { name: 'Title' });
    await title.focus();
    await d.page.keyboard.press('Home');
    const sizes = await title.evaluate((el) => ({ client: el.clientHeight, scroll: el.scrollHeight, line: parseFloat(getComputedStyle(el).lineHeight) }));
    expect(sizes.client).toBeGreaterThan(sizes.line * 1.5);
    expect(sizes.scroll).toBeLessThanOrEqual(sizes.client);
    await d.page.keyboard.press('End');
    expect(await title.evaluate((el: HTMLTextAreaElement) => [el.selectionStart, el.selectionEnd])).toEqual([summary.length, summary.length]);
    await d.page.keyboard.press('Shift+Home');
    expect(await title.evaluate((el: HTMLTextAreaElement) => [el.selectionStart, el.selectionEnd])).toEqual([0, summary.length]);
  });
});
