// The detail pane: title and notes saving, dates, tags, priority, read-only lists and failures.
import { describe, expect, it } from 'vitest';
import { makeTask, SHARED, WORK } from './harness/fixture';
import { useBrowserSuite } from './harness/session';
import { type DetailPage, openDetail } from './detail-page';

const suite = useBrowserSuite();

describe('title', () => {
  it('restores an emptied or blank title, joins pasted lines and sends the collapsed title', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Old', listId: WORK }));
    const title = d.pane.getByRole('textbox', { name: 'Title' });
    for (const text of ['', '   ']) {
      await title.fill(text);
      await title.blur();
      expect(await title.inputValue()).toBe('Old');
    }
    await title.fill('');
    await title.focus();
    await d.page.keyboard.insertText('Buy\nmilk');
    expect(await title.inputValue()).toBe('Buymilk');
    await title.press('Escape');
    expect(await title.inputValue()).toBe('Old');
    await d.pane.waitFor();
    expect(d.patches()).toEqual([]);
    await title.fill('  a   b ');
    await title.press('Enter');
    await expect.poll(() => d.patches()).toEqual([{ summary: 'a b' }]);
    await expect.poll(() => title.inputValue()).toBe('a b');
  });

  it('a failed update puts the old title back and shows the native text', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Old', listId: WORK }));
    d.backend.failNext('update_task', 'This task no longer exists');
    const title = d.pane.getByRole('textbox', { name: 'Title' });
    await title.fill('New');
    await title.blur();
    await d.toast('This task no longer exists').waitFor();
    await expect.poll(() => title.inputValue()).toBe('Old');
  });

  it('leaving the task sends the focused title once; Ctrl+Q sends it before quitting', async () => {
    const a = makeTask({ summary: 'A', listId: WORK });
    const b = makeTask({ summary: 'B', listId: WORK });
    const d = await openDetail(suite, a, { tasks: [a, b] });
    const title = d.pane.getByRole('textbox', { name: 'Title' });
    await title.fill('A2');
    await d.backend.emit('open-task', b.id);
    await expect.poll(() => title.inputValue()).toBe('B');
    expect(d.backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: a.id, patch: { summary: 'A2' } }]);
    await title.fill('B2');
    await d.page.keyboard.press('Control+q');
    await expect.poll(() => d.backend.callsOf('quit_app').length).toBe(1);
    const order = d.backend.calls.map((c) => c.command).filter((c) => c === 'update_task' || c === 'quit_app');
    expect(order).toEqual(['update_task', 'update_task', 'quit_app']);
    expect(d.patches()).toEqual([{ summary: 'A2' }, { summary: 'B2' }]);
  });
});

describe('notes', () => {
  it('sends one patch 800 ms after the last key, at once on blur, and null when erased', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'N', listId: WORK }), { paused: true });
    const notes = d.pane.getByRole('textbox', { name: 'Notes' });
    await notes.click();
    for (const key of ['a', 'b', 'c', 'd']) {
      await d.page.keyboard.type(key);
      await d.page.clock.runFor(500);
    }
    expect(d.patches()).toEqual([]);
    await d.page.clock.runFor(300);
    await expect.poll(() => d.patches()).toEqual([{ description: 'abcd' }]);
    await d.page.keyboard.type('e');
    await notes.blur();
    await expect.poll(() => d.patches()).toEqual([{ description: 'abcd' }, { description: 'abcde' }]);
    await d.page.clock.runFor(2000);
    expect(d.patches()).toHaveLength(2);
    await d.pane.getByRole('button', { name: 'Notes (click to edit)' }).click();
    await d.page.keyboard.press('Control+a');
    await d.page.keyboard.press('Backspace');
    await d.page.clock.runFor(800);
    await expect.poll(() => d.patches().at(-1)).toEqual({ description: null });
  });

  it('a link opens through the program and a box ticks in place, CRLF kept', async () => {
    const description = 'see [site](https://a.org/x)\r\n- [ ] milk\r\n- [x] eggs';
    const d = await openDetail(suite, makeTask({ summary: 'L', listId: WORK, description }));
    const view = d.pane.getByRole('button', { name: 'Notes (click to edit)' });
    await view.getByRole('link', { name: 'site' }).click();
    await expect.poll(() => d.backend.callsOf('open_link').map((c) => c.args)).toEqual([{ url: 'https://a.org/x' }]);
    expect(await d.pane.getByRole('textbox', { name: 'Notes' }).count()).toBe(0);
    expect(d.page.url()).not.toContain('a.org');
    await view.getByRole('checkbox', { name: 'Done' }).first().click();
    await expect.poll(() => d.patches()).toEqual([{ description: 'see [site](https://a.org/x)\r\n- [x] milk\r\n- [x] eggs' }]);
    expect(await d.pane.getByRole('textbox', { name: 'Notes' }).count()).toBe(0);
  });
  it('Ctrl+Q inside the 800 ms sends the notes before quitting', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'N', listId: WORK }), { paused: true });
    await d.pane.getByRole('textbox', { name: 'Notes' }).click();
    await d.page.keyboard.type('milk');
    await d.page.keyboard.press('Control+q');
    await d.page.clock.runFor(100);
    await expect.poll(() => d.backend.callsOf('quit_app').length).toBe(1);
    const order = d.backend.calls.map((c) => c.command).filter((c) => c === 'update_task' || c === 'quit_app');
    expect(order).toEqual(['update_task', 'quit_app']);
    expect(d.patches()).toEqual([{ description: 'milk' }]);
    await d.page.clock.runFor(1000);
    expect(d.patches()).toHaveLength(1);
  });
});

describe('moving the selection', () => {
  // The pane keeps its fields from one task to the next: what was typed for one task goes to it
  // alone, never onto the task shown next, however the typing ends and the selection moves.
  const cases = [
    { field: 'Title', leave: 'Tab', move: 'Down', sent: { summary: 'A typed' } },
    { field: 'Title', leave: null, move: 'open-task', sent: { summary: 'A typed' } },
    { field: 'Notes', leave: 'Escape', move: 'Down', sent: { description: 'A typed' } },
    { field: 'Notes', leave: null, move: 'open-task', sent: { description: 'A typed' } },
  ] as const;
  it.each(cases)('$field typed, left by $leave, then $move: sent to its task alone', async ({ field, leave, move, sent }) => {
    const a = makeTask({ summary: 'A', listId: WORK, description: 'a notes' });
    const b = makeTask({ summary: 'B', listId: WORK, description: 'b notes' });
    const d = await openDetail(suite, a, { tasks: [a, b], paused: true });
    const title = d.pane.getByRole('textbox', { name: 'Title' });
    if (field === 'Notes') await d.pane.getByRole('button', { name: 'Notes (click to edit)' }).click();
    const typed = d.pane.getByRole('textbox', { name: field });
    await typed.fill('A typed');
    if (leave) await typed.press(leave);
    if (move === 'Down') await d.page.keyboard.press('ArrowDown');
    else await d.backend.emit('open-task', b.id);
    await expect.poll(() => title.inputValue()).toBe('B');
    await d.page.clock.runFor(2000);
    expect(d.backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: a.id, patch: sent }]);
    expect(await d.pane.getByRole('button', { name: 'Notes (click to edit)' }).textContent()).toBe('b notes');
    // The same field, typed again, now edits the task it shows.
    if (field === 'Notes') await d.pane.getByRole('button', { name: 'Notes (click to edit)' }).click();
    await typed.fill('B typed');
    await typed.blur();
    await expect.poll(() => d.backend.callsOf('update_task').map((c) => c.args).at(-1)).toEqual({ id: b.id, patch: field === 'Title' ? { summary: 'B typed' } : { description: 'B typed' } });
    expect(d.backend.callsOf('update_task')).toHaveLength(2);
  });
});

describe('a selection the pane has not followed yet', () => {
  // The pane follows a new selection in a render of its own. A step and what follows it in one turn
  // reach the page before that render: a click in the pane meanwhile acts on the task it shows, and
  // Enter's request to edit the title waits for the task it was made for.
  const inOneTurn = (then: 'a click on the title' | 'Enter') =>
    `const target = document.activeElement ?? document.body;
    target.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true, cancelable: true }));
    ${
      then === 'Enter'
        ? "target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));"
        : `const title = document.querySelector('textarea[aria-label="Title"]');
          title.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true }));
          title.focus();`
    }`;
  const focusedValue = (d: DetailPage) => d.page.evaluate(() => (document.activeElement as HTMLTextAreaElement | null)?.value ?? null);

  it('a click into a field before the pane follows edits the task it shows, which is selected again', async () => {
    const a = makeTask({ summary: 'A', listId: WORK });
    const b = makeTask({ summary: 'B', listId: WORK });
    const d = await openDetail(suite, a, { tasks: [a, b] });
    await d.page.evaluate(inOneTurn('a click on the title'));
    await d.page.keyboard.press('End');
    await d.page.keyboard.type(' typed');
    await d.page.keyboard.press('Enter');
    await expect.poll(() => d.backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: a.id, patch: { summary: 'A typed' } }]);
    expect(await d.selected()).toEqual(['A typed']);
    expect(await d.pane.getByRole('textbox', { name: 'Title' }).inputValue()).toBe('A typed');
  });

  it('Enter right after a step edits the title of the task stepped to', async () => {
    const a = makeTask({ summary: 'A', listId: WORK });
    const b = makeTask({ summary: 'B', listId: WORK });
    const d = await openDetail(suite, a, { tasks: [a, b] });
    await d.page.evaluate(inOneTurn('Enter'));
    await expect.poll(() => focusedValue(d)).toBe('B');
    await d.page.keyboard.type('B typed');
    await d.page.keyboard.press('Enter');
    await expect.poll(() => d.backend.callsOf('update_task').map((c) => c.args)).toEqual([{ id: b.id, patch: { summary: 'B typed' } }]);
  });
});

describe('narrow window', () => {
  it('shows the pane over the window only when opened; "Back" clears the selection', async () => {
    const task = makeTask({ summary: 'Small', listId: WORK });
    const d = await openDetail(suite, task, { narrow: true });
    const box = await d.pane.boundingBox();
    expect(box).toMatchObject({ x: 0, width: 700 });
    await d.pane.getByRole('button', { name: 'Back' }).click();
    await d.pane.waitFor({ state: 'detached' });
    expect(await d.selected()).toEqual([]);
  });
});

describe('fields', () => {
  it('the due date takes a time in UTC, "All day" drops it; a time without a due gives today', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'D', listId: WORK, due: '2025-03-01' }));
    const due = d.pane.getByRole('button', { name: 'Due: 1 Mar', exact: true });
    expect(await due.getAttribute('class')).toContain('text-destructive');
    await due.click();
    const time = d.page.getByRole('textbox', { name: 'Time' });
    await time.fill('09:30');
    await time.press('Enter');
    await expect.poll(() => d.patches()).toEqual([{ due: '2025-03-01T08:30:00Z' }]);
    await d.page.getByRole('button', { name: 'All day' }).click();
    await expect.poll(() => d.patches()).toEqual([{ due: '2025-03-01T08:30:00Z' }, { due: '2025-03-01' }]);
    await d.page.keyboard.press('Escape');
    await d.pane.getByRole('button', { name: 'Remove due date' }).click();
    await expect.poll(() => d.patches().at(-1)).toEqual({ due: null });
    await d.pane.getByRole('button', { name: 'Add due date' }).click();
    await time.fill('18:00');
    await time.press('Enter');
    await expect.poll(() => d.patches().at(-1)).toEqual({ due: '2025-03-05T17:00:00Z' });
  });

  it('priority, tags and the planned time', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'P', listId: WORK, priority: 7, categories: ['home'], planned: '2025-03-06T08:00:00Z', plannedMinutes: 90 }));
    const priority = d.pane.getByRole('combobox', { name: 'Priority' });
    expect(await priority.textContent()).toContain('Low priority');
    await priority.click();
    await d.page.getByRole('option', { name: 'Medium priority' }).click();
    await expect.poll(() => d.patches()).toEqual([{ priority: 5 }]);
    const tags = d.pane.getByRole('textbox', { name: 'Tags' });
    await tags.fill('home, #errands,,home');
    await tags.press('Enter');
    await expect.poll(() => d.patches().at(-1)).toEqual({ categories: ['home', 'errands'] });
    expect(await d.pane.getByRole('button', { name: /^Planned/ }).textContent()).toBe('Planned Tomorrow 09:00 · 1 h 30 min');
    await d.pane.getByRole('button', { name: 'Remove from the plan' }).click();
    await expect.poll(() => d.patches().at(-1)).toEqual({ planned: null });
  });

  it('proposes the next quarter hour and plans it', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Q', listId: WORK }));
    await d.pane.getByRole('button', { name: 'Plan a time' }).click();
    const popover = d.page.getByRole('dialog');
    expect(await popover.getByRole('textbox', { name: 'Time' }).inputValue()).toBe('10:15');
    await popover.getByRole('button', { name: '45 min' }).click();
    await popover.getByRole('button', { name: 'Plan', exact: true }).click();
    await expect.poll(() => d.patches()).toEqual([{ planned: '2025-03-05T09:15:00Z', plannedMinutes: 45 }]);
  });

  it('a subtask is added with the parent UID; only a same-list parent offers "Make top-level task"', async () => {
    const parent = makeTask({ summary: 'Parent', listId: WORK });
    const child = makeTask({ summary: 'Child', listId: WORK, parentUid: parent.uid });
    const d = await openDetail(suite, parent, { tasks: [parent, child] });
    await d.pane.getByText('0/1').waitFor();
    const add = d.pane.getByRole('textbox', { name: 'Add subtask' });
    await add.fill('  Second ');
    await add.press('Enter');
    await expect.poll(() => d.backend.callsOf('create_task').map((c) => c.args)).toEqual([{ listId: WORK, task: { summary: 'Second', parentUid: parent.uid } }]);
    await d.pane.getByRole('button', { name: 'More' }).click();
    expect(await d.page.getByRole('menuitem', { name: 'Make top-level task' }).count()).toBe(0);
    await d.page.keyboard.press('Escape');
    await d.pane.getByRole('button', { name: 'Child' }).click();
    await d.pane.getByRole('button', { name: 'Parent' }).waitFor();
    await d.pane.getByRole('button', { name: 'More' }).click();
    await d.page.getByRole('menuitem', { name: 'Make top-level task' }).click();
    await expect.poll(() => d.patches()).toEqual([{ parentUid: null }]);
  });
});

describe('read-only list', () => {
  it('changes nothing but opens the history', async () => {
    const d = await openDetail(suite, makeTask({ summary: 'Theirs', listId: SHARED, due: '2025-03-09', description: 'x' }));
    expect(await d.pane.getByRole('textbox', { name: 'Title' }).getAttribute('readonly')).not.toBeNull();
    for (const name of ['Done', 'List', 'Repeat', 'Status', 'Priority', 'Due: Sunday']) {
      expect(await d.pane.getByRole(name === 'Done' ? 'checkbox' : name === 'Due: Sunday' ? 'button' : 'combobox', { name, exact: true }).isDisabled(), name).toBe(true);
    }
    expect(await d.pane.getByRole('button', { name: 'Add reminder' }).count()).toBe(0);
    await d.pane.getByRole('button', { name: 'Notes (click to edit)' }).click();
    expect(await d.pane.getByRole('textbox', { name: 'Notes' }).count()).toBe(0);
    await d.pane.getByRole('button', { name: 'More' }).click();
    expect(await d.page.getByRole('menuitem', { name: 'Delete task' }).getAttribute('aria-disabled')).toBe('true');
    await d.page.getByRole('menuitem', { name: 'History…' }).click();
    await d.page.locator('[data-slot="history-dialog"]').waitFor();
    expect(d.backend.callsOf('update_task')).toEqual([]);
  });
});
