import { describe, expect, it } from 'vitest';
import { platformOf } from './platform';

describe('platformOf', () => {
  it.each([
    [
      'WebKitGTK on Linux',
      'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
      false,
      'Super',
    ],
    ['Windows in any letter case', 'Mozilla/5.0 (WINDOWS NT 10.0; Win64; x64)', true, 'Win'],
  ])('%s', (_name, userAgent, isWindows, label) => {
    expect(platformOf(userAgent, true)).toEqual({ isShell: true, isWindows, superKeyLabel: label });
  });
});
