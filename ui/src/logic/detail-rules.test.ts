import { describe, expect, it } from 'vitest';
import { parseDue } from '@/lib/due-dates';
import { addTags, collapseTitle, dayEdit, leavingPatch, plannedText, proposedPlanTime, timeEdit, titleInput, titleToSend } from './detail-rules';
import { byZone, local } from './test-zone';

describe('title', () => {
  it.each<[string, string, string | null]>([
    ['  a   b ', 'old', 'a b'],
    ['', 'old', null],
    ['   ', 'old', null],
    ['old ', 'old', null],
    ['Buy\nmilk', 'old', 'Buymilk'],
    ['x\r\ny\u2028z', 'old', 'xyz'],
  ])('%j on %j sends %j', (draft, stored, sent) => {
    expect(titleToSend(draft, stored)).toBe(sent);
  });

  it('joins pasted lines and collapses tabs', () => {
    expect(titleInput('Buy\r\nmilk')).toBe('Buymilk');
    expect(collapseTitle('\ta\t\tb ')).toBe('a b');
  });
});

describe('leaving patch', () => {
  const task = { summary: 'Old', description: 'Notes' };
  it.each<[string, Parameters<typeof leavingPatch>[1], object | null]>([
    ['nothing focused', { titleFocused: false, title: 'New', notesFocused: false, notes: 'x' }, null],
    ['title focused', { titleFocused: true, title: ' New ', notesFocused: false, notes: 'x' }, { summary: 'New' }],
    ['blank title', { titleFocused: true, title: ' ', notesFocused: false, notes: '' }, null],
    ['notes erased', { titleFocused: false, title: '', notesFocused: true, notes: '' }, { description: null }],
    ['both', { titleFocused: true, title: 'N', notesFocused: true, notes: 'M' }, { summary: 'N', description: 'M' }],
    ['unchanged', { titleFocused: true, title: 'Old', notesFocused: true, notes: 'Notes' }, null],
  ])('%s', (_name, drafts, patch) => {
    expect(leavingPatch(task, drafts)).toEqual(patch);
  });
});

describe('tags', () => {
  it.each<[string[], string, string[] | null]>([
    [['home'], 'home, #errands,,home', ['home', 'errands']],
    [['home'], 'Home', ['home', 'Home']],
    [['home'], ' , #home', null],
    [[], '##x', ['#x']],
  ])('%j + %j', (tags, typed, result) => {
    expect(addTags(tags, typed)).toEqual(result);
  });
});

describe('planned time', () => {
  it.each<[number, number, string]>([
    [10, 7, '10:15'],
    [10, 8, '10:30'],
    [23, 23, '23:45'],
    [23, 40, '23:45'],
    [0, 0, '00:15'],
  ])('at %i:%i proposes %s', (h, m, time) => {
    expect(proposedPlanTime(local(2025, 3, 5, h, m, 30))).toBe(time);
  });

  it('sends the local time in UTC and refuses an invalid one', () => {
    expect(plannedText(local(2025, 3, 1), '09:30')).toBe(byZone('2025-03-01T08:30:00Z', '2025-03-01T14:30:00Z'));
    expect(plannedText(local(2025, 3, 1), '24:00')).toBeNull();
    expect(plannedText(null, '09:30')).toBeNull();
  });
});

describe('date field', () => {
  const now = local(2025, 3, 5, 10, 7);
  const day = parseDue('2025-03-01');
  const timed = parseDue(new Date(2025, 2, 1, 9, 30).toISOString());
  it.each<[string, ReturnType<typeof parseDue>, string, string | undefined]>([
    ['a time on a day', day, '09:30', byZone('2025-03-01T08:30:00Z', '2025-03-01T14:30:00Z')],
    ['emptied gives the day', timed, '', '2025-03-01'],
    ['the same time changes nothing', timed, '09:30', undefined],
    ['no value and no time', null, '', undefined],
    ['no value takes today', null, '18:00', byZone('2025-03-05T17:00:00Z', '2025-03-05T23:00:00Z')],
  ])('%s', (_name, value, typed, text) => {
    expect(timeEdit(value, typed, now)).toBe(text);
  });

  it('a chosen day keeps the typed time, else the value time', () => {
    expect(dayEdit(local(2025, 3, 7), timed, null)).toBe(byZone('2025-03-07T08:30:00Z', '2025-03-07T14:30:00Z'));
    expect(dayEdit(local(2025, 3, 7), timed, '07:00')).toBe(byZone('2025-03-07T06:00:00Z', '2025-03-07T12:00:00Z'));
    expect(dayEdit(local(2025, 3, 7), day, null)).toBe('2025-03-07');
  });
});
