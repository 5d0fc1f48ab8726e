import { describe, expect, it } from 'vitest';
import { makeSettings } from '../../tests/browser/harness/fixture';
import { type CustomReminderFields, automaticReminderLabel, effectiveUnit, formedReminder, reminderAnchors } from './reminder-form';
import { byZone, local } from './test-zone';

const dayDue = { due: '2025-03-10', start: null };
const timedDue = { due: '2025-03-10T14:00:00Z', start: null };
const fields = (over: Partial<CustomReminderFields>): CustomReminderFields => ({
  kind: 'relative',
  amount: '1',
  unit: null,
  side: 'before',
  related: 'due',
  time: '09:00',
  day: null,
  dayTime: '09:00',
  ...over,
});

describe('custom reminder form', () => {
  it.each<[string, CustomReminderFields, object]>([
    ['2 weeks before a day at 08:00', fields({ amount: '2', unit: 'weeks', time: '08:00' }), { reminder: { offset: -1_180_800, related: 'due' } }],
    ['default unit of a day is days', fields({ amount: '1' }), { reminder: { offset: -54_000, related: 'due' } }],
    ['hours is not offered for a day', fields({ amount: '1', unit: 'hours' }), { reminder: { offset: -54_000, related: 'due' } }],
    ['52 weeks is allowed', fields({ amount: '52', unit: 'weeks', time: '00:00' }), { reminder: { offset: -31_449_600, related: 'due' } }],
    ['53 weeks is too far', fields({ amount: '53', unit: 'weeks' }), { reminder: null, tooFar: true }],
    ['no time for a day', fields({ time: '' }), { reminder: null, tooFar: false }],
    ['no number', fields({ amount: 'x' }), { reminder: null, tooFar: false }],
    ['negative', fields({ amount: '-1' }), { reminder: null, tooFar: false }],
  ])('%s', (_name, f, result) => {
    expect(formedReminder(f, dayDue)).toEqual(result);
  });

  it.each<[string, CustomReminderFields, object]>([
    ['default unit of a time is hours', fields({ amount: '3' }), { reminder: { offset: -10_800, related: 'due' } }],
    ['366 days after is allowed', fields({ amount: '366', unit: 'days', side: 'after' }), { reminder: { offset: 31_622_400, related: 'due' } }],
    ['367 days after is too far', fields({ amount: '367', unit: 'days', side: 'after' }), { reminder: null, tooFar: true }],
    ['999 weeks is too far', fields({ amount: '999', unit: 'weeks' }), { reminder: null, tooFar: true }],
    ['on a day', fields({ kind: 'on', day: local(2025, 3, 9), dayTime: '07:30' }), { reminder: { at: byZone('2025-03-09T06:30:00Z', '2025-03-09T11:30:00Z') } }],
    ['on a day needs a time', fields({ kind: 'on', day: local(2025, 3, 9), dayTime: '7' }), { reminder: null, tooFar: false }],
  ])('timed due: %s', (_name, f, result) => {
    expect(formedReminder(f, timedDue)).toEqual(result);
  });

  it('offers the anchors the task has and falls back to an offered unit', () => {
    expect(reminderAnchors({ due: '2025-03-10', start: '2025-03-01' })).toEqual(['due', 'start']);
    expect(reminderAnchors({ due: null, start: '2025-03-01' })).toEqual(['start']);
    expect(effectiveUnit('minutes', true)).toBe('days');
    expect(effectiveUnit('weeks', true)).toBe('weeks');
    expect(effectiveUnit(null, false)).toBe('hours');
  });
});

describe('automatic reminder', () => {
  const task = { due: '2025-03-10T14:00:00Z', completed: false, reminders: [] };
  it.each<[string, object, object | null, string | null]>([
    ['applies', task, { defaultReminder: -900 }, '15 minutes before'],
    ['at the due time', task, { defaultReminder: 0 }, 'At the due time'],
    ['not one of the choices', task, { defaultReminder: -60 }, null],
    ['reminders off', task, { defaultReminder: -900, reminders: false }, null],
    ['no default', task, { defaultReminder: null }, null],
    ['whole-day due', { ...task, due: '2025-03-10' }, { defaultReminder: -900 }, null],
    ['completed', { ...task, completed: true }, { defaultReminder: -900 }, null],
    ['has reminders', { ...task, reminders: [{ offset: 0, related: 'due' }] }, { defaultReminder: -900 }, null],
    ['settings not loaded', task, null, null],
  ])('%s', (_name, t, settings, label) => {
    expect(automaticReminderLabel(t as Parameters<typeof automaticReminderLabel>[0], settings && makeSettings(settings))).toBe(label);
  });
});
