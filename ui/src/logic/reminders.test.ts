import { format } from 'date-fns';
import { describe, expect, it } from 'vitest';
import type { Reminder, Task } from '@/bridge/records';
import {
  durationWords,
  reminderAnchorText,
  reminderFireTime,
  reminderKind,
  reminderLabel,
  reminderPresets,
  relativeReminder,
  sameReminder,
} from './reminders';
import { utcText } from './test-tasks';
import { byZone, local } from './test-zone';

type Dated = Pick<Task, 'due' | 'start'>;
const now = local(2025, 3, 5, 10, 7); // Wednesday
const dayDue: Dated = { due: '2025-03-10', start: null };
const timedDue: Dated = { due: utcText(2025, 3, 10, 14), start: null };
const both: Dated = { due: utcText(2025, 3, 10, 14), start: utcText(2025, 3, 8, 9) };
const startOnly: Dated = { due: null, start: '2025-03-08' };
const nothing: Dated = { due: null, start: null };

describe('anchor and kind', () => {
  it.each<[Reminder & { related: 'due' | 'start' }, Dated, string | null, string]>([
    [{ offset: 0, related: 'start' }, both, both.start, 'start'],
    [{ offset: 0, related: 'start' }, timedDue, timedDue.due, 'due'],
    [{ offset: 0, related: 'due' }, both, both.due, 'due'],
    [{ offset: 0, related: 'due' }, startOnly, startOnly.start, 'due'],
    [{ offset: 0, related: 'due' }, { due: 'garbage', start: '2025-03-08' }, '2025-03-08', 'due'],
    [{ offset: 0, related: 'start' }, nothing, null, 'due'],
  ])('%j of %j', (reminder, task, anchor, kind) => {
    expect(reminderAnchorText(reminder.related, task)).toBe(anchor);
    expect(reminderKind(reminder.related, task)).toBe(kind);
  });

  it.each<[Reminder, Reminder, boolean]>([
    [{ at: '2025-03-05T09:00:00Z' }, { at: '2025-03-05T09:00:00Z' }, true],
    [{ at: '2025-03-05T09:00:00Z' }, { at: '2025-03-05T10:00:00+01:00' }, true],
    [{ at: '2025-03-05T09:00:00Z' }, { at: '2025-03-05T09:01:00Z' }, false],
    [{ offset: -900, related: 'due' }, { offset: -900, related: 'due' }, true],
    [{ offset: -900, related: 'due' }, { offset: -900, related: 'start' }, false],
    [{ offset: -900, related: 'due' }, { offset: -600, related: 'due' }, false],
    [{ offset: 0, related: 'due' }, { at: '2025-03-05T09:00:00Z' }, false],
  ])('%j and %j are the same: %s', (a, b, same) => {
    expect(sameReminder(a, b)).toBe(same);
    expect(sameReminder(b, a)).toBe(same);
  });
});

describe('reminderFireTime', () => {
  // 09:00 on the day of each zone's spring and autumn change (after it), and 09:00 the day before.
  const [springAfter, springBefore] = byZone([local(2026, 3, 29, 9), local(2026, 3, 28, 9)], [local(2026, 3, 8, 9), local(2026, 3, 7, 9)]);
  const [autumnAfter, autumnBefore] = byZone([local(2026, 10, 25, 9), local(2026, 10, 24, 9)], [local(2026, 11, 1, 9), local(2026, 10, 31, 9)]);
  const iso = (d: Date) => d.toISOString().replace(/\.\d{3}Z$/, 'Z');
  const floating = (d: Date) => format(d, "yyyy-MM-dd'T'HH:mm:ss");
  const day = (d: Date) => format(d, 'yyyy-MM-dd');

  it('crosses a change of the clocks by local days, not by 24 hours', () => {
    for (const [after, before] of [[springAfter, springBefore], [autumnAfter, autumnBefore]]) {
      expect(after.getTime() - before.getTime()).not.toBe(86_400_000);
    }
  });

  it.each<[string, Reminder, Dated, Date | null]>([
    ['absolute', { at: '2025-03-05T09:00:00Z' }, nothing, new Date(Date.UTC(2025, 2, 5, 9))],
    ['absolute unreadable', { at: 'soon' }, nothing, null],
    ['no anchor', { offset: -900, related: 'due' }, nothing, null],
    ['day before a whole day at 09:00', { offset: -54_000, related: 'due' }, dayDue, local(2025, 3, 9, 9)],
    ['on the day at 18:00', { offset: 64_800, related: 'due' }, dayDue, local(2025, 3, 10, 18)],
    ['a start alone anchors a due reminder', { offset: 32_400, related: 'due' }, startOnly, local(2025, 3, 8, 9)],
    ['15 minutes before a time', { offset: -900, related: 'due' }, timedDue, local(2025, 3, 10, 13, 45)],
    ['a day before a UTC time across the spring change', { offset: -86_400, related: 'due' }, { due: iso(springAfter), start: null }, springBefore],
    ['a day before a UTC time across the autumn change', { offset: -86_400, related: 'due' }, { due: iso(autumnAfter), start: null }, autumnBefore],
    ['a day and an hour before: the hour is elapsed time', { offset: -90_000, related: 'due' }, { due: iso(springAfter), start: null }, new Date(springBefore.getTime() - 3_600_000)],
    ['a day after, from the day before the change', { offset: 86_400, related: 'due' }, { due: iso(springBefore), start: null }, springAfter],
    ['a day before a floating time', { offset: -86_400, related: 'due' }, { due: floating(springAfter), start: null }, springBefore],
    ['the day before a whole day across the change', { offset: -54_000, related: 'due' }, { due: day(springAfter), start: null }, springBefore],
  ])('%s', (_, reminder, task, expected) => {
    expect(reminderFireTime(reminder, task)?.getTime() ?? null).toBe(expected?.getTime() ?? null);
  });
});

describe('durationWords', () => {
  it.each([
    [0, '0 minutes'], [60, '1 minute'], [-5_400, '1 hour 30 minutes'], [1_209_600, '2 weeks'], [604_800, '1 week'],
    [86_400, '1 day'], [172_800, '2 days'], [95_400, '1 day 2 hours 30 minutes'], [90_000, '1 day 1 hour'],
    [30, '30 seconds'], [1, '1 second'], [90, '1 minute'], [3_600, '1 hour'], [1_296_000, '15 days'],
  ])('%i seconds read %s', (seconds, words) => {
    expect(durationWords(seconds)).toBe(words);
  });
});

describe('reminderLabel', () => {
  it.each<[Reminder, Dated, string]>([
    [{ offset: -54_000, related: 'due' }, dayDue, 'Day before at 09:00'],
    [{ offset: 64_800, related: 'due' }, dayDue, 'On the day at 18:00'],
    [{ offset: 118_800, related: 'due' }, dayDue, '1 day after at 09:00'],
    [{ offset: 637_200, related: 'due' }, dayDue, '7 days after at 09:00'],
    [{ offset: -140_400, related: 'due' }, dayDue, '2 days before at 09:00'],
    [{ offset: 0, related: 'due' }, dayDue, 'On the day at 00:00'],
    [{ offset: -1, related: 'due' }, dayDue, 'Day before at 23:59'],
    [{ offset: -5_400, related: 'due' }, timedDue, '1 hour 30 minutes before'],
    [{ offset: -1_209_600, related: 'due' }, timedDue, '2 weeks before'],
    [{ offset: 3_600, related: 'due' }, timedDue, '1 hour after'],
    [{ offset: 0, related: 'start' }, both, 'At start time'],
    [{ offset: 0, related: 'start' }, timedDue, 'At due time'],
    [{ offset: 3_600, related: 'start' }, both, '1 hour after start'],
    [{ offset: -900, related: 'due' }, nothing, '15 minutes before'],
    [{ at: 'soon' }, nothing, 'Reminder'],
    [{ at: utcText(2025, 3, 6, 9) }, nothing, 'Tomorrow 09:00'],
    [{ at: utcText(2025, 3, 5, 8) }, nothing, 'Today 08:00'],
  ])('%j of %j reads %s', (reminder, task, label) => {
    expect(reminderLabel(reminder, task, now)).toBe(label);
  });
});

describe('reminderPresets', () => {
  const labels = (task: Dated, at: Date) => reminderPresets(task, at).map((p) => p.label);

  it('offers six presets for a timed due and four for a whole day', () => {
    expect(reminderPresets(timedDue, now)).toEqual([
      { reminder: { offset: 0, related: 'due' }, label: 'At due time' },
      { reminder: { offset: -300, related: 'due' }, label: '5 minutes before' },
      { reminder: { offset: -900, related: 'due' }, label: '15 minutes before' },
      { reminder: { offset: -1_800, related: 'due' }, label: '30 minutes before' },
      { reminder: { offset: -3_600, related: 'due' }, label: '1 hour before' },
      { reminder: { offset: -86_400, related: 'due' }, label: '1 day before' },
    ]);
    expect(reminderPresets(dayDue, now)).toEqual([
      { reminder: { offset: 32_400, related: 'due' }, label: 'On the day at 09:00' },
      { reminder: { offset: -54_000, related: 'due' }, label: 'Day before at 09:00' },
      { reminder: { offset: -140_400, related: 'due' }, label: '2 days before at 09:00' },
      { reminder: { offset: -572_400, related: 'due' }, label: '7 days before at 09:00' },
    ]);
  });

  it('labels each preset as the reminder itself reads', () => {
    for (const task of [timedDue, dayDue]) {
      for (const p of reminderPresets(task, now)) expect(reminderLabel(p.reminder, task, now)).toBe(p.label);
    }
  });

  it('leaves out presets the task already has', () => {
    const taken: Reminder[] = [{ offset: -900, related: 'due' }];
    const offered = reminderPresets(timedDue, now).filter((p) => !taken.some((r) => sameReminder(r, p.reminder)));
    expect(offered.map((p) => p.label)).toEqual(['At due time', '5 minutes before', '30 minutes before', '1 hour before', '1 day before']);
  });

  it.each<[string, Dated, Date, string[]]>([
    ['Wednesday 10:07', nothing, now, ['Today 12:00', 'Today 18:00', 'Tomorrow 09:00', 'Monday 09:00']],
    ['Wednesday 22:30', nothing, local(2025, 3, 5, 22, 30), ['Tomorrow 00:00', 'Tomorrow 09:00', 'Monday 09:00']],
    ['Wednesday 16:00', startOnly, local(2025, 3, 5, 16), ['Today 18:00', 'Tomorrow 09:00', 'Monday 09:00']],
    ['Sunday 22:30', nothing, local(2025, 3, 9, 22, 30), ['Tomorrow 00:00', 'Tomorrow 09:00']],
  ])('without a due at %s', (_, task, at, expected) => {
    expect(labels(task, at)).toEqual(expected);
  });

  it('writes absolute presets as UTC texts without fractions', () => {
    const [first] = reminderPresets(nothing, local(2025, 3, 5, 22, 30));
    expect(first.reminder).toEqual({ at: utcText(2025, 3, 6, 0, 0) });
  });
});

describe('relativeReminder', () => {
  it.each<[number, 'minutes' | 'hours' | 'days' | 'weeks', 'before' | 'after', 'due' | 'start', string | null, number]>([
    [1, 'days', 'before', 'due', '09:00', -54_000],
    [2, 'weeks', 'before', 'due', '08:00', -1_180_800],
    [0, 'days', 'before', 'due', '09:00', 32_400],
    [1, 'days', 'after', 'due', '18:00', 151_200],
    [15, 'minutes', 'before', 'due', null, -900],
    [1.6, 'hours', 'after', 'start', null, 7_200],
    [2, 'weeks', 'before', 'due', null, -1_209_600],
    [-3, 'hours', 'before', 'due', null, 0],
    [0, 'hours', 'before', 'due', null, 0],
  ])('%d %s %s %s at %s', (amount, unit, side, related, time, offset) => {
    const reminder = relativeReminder(amount, unit, side, related, time);
    expect(reminder).toEqual({ offset, related });
    expect(Object.is((reminder as { offset: number }).offset, -0)).toBe(false);
  });
});
