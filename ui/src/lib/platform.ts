// Platform flags, fixed for the life of the page.
import { shellBridge } from '@/bridge/shell';

export interface Platform {
  /** The shell's bridge object is on the window. */
  isShell: boolean;
  /** The engine's user agent names Windows (WebKitGTK's does not). */
  isWindows: boolean;
  /** How the Super modifier is shown to the user. */
  superKeyLabel: 'Win' | 'Super';
}

export function platformOf(userAgent: string, hasShell: boolean): Platform {
  const isWindows = userAgent.toLowerCase().includes('windows');
  return { isShell: hasShell, isWindows, superKeyLabel: isWindows ? 'Win' : 'Super' };
}

const platform = platformOf(typeof navigator === 'undefined' ? '' : navigator.userAgent, shellBridge() !== undefined);

export const isShell = platform.isShell;
export const isWindows = platform.isWindows;
export const superKeyLabel = platform.superKeyLabel;
