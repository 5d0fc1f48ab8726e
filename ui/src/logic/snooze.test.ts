import { describe, expect, it } from 'vitest';
import { snoozePresets, snoozeUntilLabel } from './snooze';
import { byZone, local } from './test-zone';

const presets = (now: Date) => snoozePresets(now).map((p) => `${p.id} ${p.hint}`);

describe('snoozePresets', () => {
  it.each<[string, Date, string[]]>([
    ['Wednesday 10:07', local(2025, 3, 5, 10, 7), ['later 13:15', 'evening 19:00', 'tomorrow Thu 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['10:00', local(2025, 3, 5, 10), ['later 13:00', 'evening 19:00', 'tomorrow Thu 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['10:00:30 (seconds are not rounded up)', local(2025, 3, 5, 10, 0, 30), ['later 13:00', 'evening 19:00', 'tomorrow Thu 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['10:50 (60 minutes carry)', local(2025, 3, 5, 10, 50), ['later 14:00', 'evening 19:00', 'tomorrow Thu 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['16:59', local(2025, 3, 5, 16, 59), ['later 20:00', 'evening 19:00', 'tomorrow Thu 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['17:44', local(2025, 3, 5, 17, 44), ['later 20:45', 'tomorrow Thu 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['17:50', local(2025, 3, 5, 17, 50), ['tomorrow Thu 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['22:00 (three hours ahead is tomorrow)', local(2025, 3, 5, 22), ['tomorrow Thu 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['Monday', local(2025, 3, 3, 8), ['later 11:00', 'evening 19:00', 'tomorrow Tue 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['Thursday', local(2025, 3, 6, 8), ['later 11:00', 'evening 19:00', 'tomorrow Fri 09:00', 'weekend Sat 09:00', 'week Mon 10 Mar']],
    ['Friday', local(2025, 3, 7, 8), ['later 11:00', 'evening 19:00', 'tomorrow Sat 09:00', 'week Mon 10 Mar']],
    ['Saturday', local(2025, 3, 8, 8), ['later 11:00', 'evening 19:00', 'tomorrow Sun 09:00', 'week Mon 10 Mar']],
    ['Sunday', local(2025, 3, 9, 8), ['later 11:00', 'evening 19:00', 'tomorrow Mon 09:00', 'week Mon 10 Mar']],
    // Three hours of elapsed time on the night the clocks go forward.
    ['Berlin change night 00:10', local(2026, 3, 29, 0, 10), [
      byZone('later 04:15', 'later 03:15'), 'evening 19:00', 'tomorrow Mon 09:00', 'week Mon 30 Mar',
    ]],
  ])('at %s', (_, now, expected) => {
    expect(presets(now)).toEqual(expected);
  });

  it('gives labels and local instants with the seconds cleared', () => {
    const list = snoozePresets(local(2025, 3, 5, 10, 7, 42));
    expect(list.map((p) => p.label)).toEqual(['Later today', 'This evening', 'Tomorrow', 'This weekend', 'Next week']);
    expect(list.map((p) => p.at.getTime())).toEqual([
      local(2025, 3, 5, 13, 15), local(2025, 3, 5, 19), local(2025, 3, 6, 9), local(2025, 3, 8, 9), local(2025, 3, 10, 9),
    ].map((d) => d.getTime()));
  });
});

describe('snoozeUntilLabel', () => {
  const now = local(2025, 3, 5, 10); // Wednesday
  const text = (d: Date) => d.toISOString();

  it.each<[string, string, string | null]>([
    ['later today', text(local(2025, 3, 5, 14)), 'until 14:00'],
    ['tomorrow', text(local(2025, 3, 6, 8)), 'until tomorrow 08:00'],
    ['five days ahead', text(local(2025, 3, 10, 9)), 'until Mon 09:00'],
    ['just under six days', new Date(now.getTime() + 518_399_999).toISOString(), byZone('until Tue 09:59', 'until Tue 10:59')], // New York moves its clocks on 9 March
    ['six days exactly', new Date(now.getTime() + 518_400_000).toISOString(), byZone('until Tue 11 Mar 10:00', 'until Tue 11 Mar 11:00')],
    ['ten days ahead', text(local(2025, 3, 15, 9)), 'until Sat 15 Mar 09:00'],
    ['unreadable', 'soon', null],
  ])('%s', (_, at, label) => {
    expect(snoozeUntilLabel(at, now)).toBe(label);
  });
});
