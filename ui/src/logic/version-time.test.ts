import { describe, expect, it } from 'vitest';
import { local } from './test-zone';
import { versionTimeLabel } from './version-time';

const NOW = local(2025, 3, 5, 10, 7);

describe('versionTimeLabel', () => {
  it.each<[string, string, string]>([
    ['today', local(2025, 3, 5, 0, 5).toISOString(), 'Today 00:05'],
    ['later today', local(2025, 3, 5, 23, 59).toISOString(), 'Today 23:59'],
    ['yesterday', local(2025, 3, 4, 23, 59).toISOString(), 'Yesterday 23:59'],
    ['two days ago', local(2025, 3, 3, 8, 0).toISOString(), 'Mon 3 Mar 08:00'],
    ['this year', local(2025, 1, 2, 9, 30).toISOString(), 'Thu 2 Jan 09:30'],
    ['last year', local(2024, 12, 31, 18, 0).toISOString(), '31 Dec 2024 18:00'],
    ['not a time', 'yesterday', ''],
    ['empty', '', ''],
  ])('%s', (_, text, expected) => {
    expect(versionTimeLabel(text, NOW)).toBe(expected);
  });

  it('reads a UTC text in the local zone', () => {
    // 23:30 UTC on 4 March is already 5 March in Berlin, still 4 March in New York.
    const label = versionTimeLabel('2025-03-04T23:30:00Z', NOW);
    expect(['Today 00:30', 'Yesterday 18:30']).toContain(label);
  });
});
