// Test helper: pick the expected value for the time zone the unit suite runs in.
export const inBerlin = Intl.DateTimeFormat().resolvedOptions().timeZone === 'Europe/Berlin';

/** The Berlin value under TZ=Europe/Berlin, otherwise the New York value. */
export function byZone<T>(berlin: T, newYork: T): T {
  return inBerlin ? berlin : newYork;
}

/** A local date-time (month 1 to 12). */
export function local(y: number, mo: number, d: number, h = 0, mi = 0, s = 0): Date {
  return new Date(y, mo - 1, d, h, mi, s);
}
