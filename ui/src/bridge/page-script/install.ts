// Puts the bridge on the page as window.__QUORVEL__: frozen, not writable, not configurable, not
// enumerable, so the page can replace neither the object nor its members. Nothing is defined where
// the shell's channel is missing.
import { createBridge } from './bridge';
import { capture } from './captured';
import type { PageWindow } from './page-window';
import type { PageScriptSettings } from './settings';

export function installBridge(page: PageWindow, settings: PageScriptSettings): void {
  const handlers = page.webkit && page.webkit.messageHandlers;
  const channel = handlers && handlers[settings.channel];
  if (!channel) return;
  const bridge = createBridge(capture(page, channel), settings);
  Object.defineProperty(page, '__QUORVEL__', { value: bridge, writable: false, configurable: false, enumerable: false });
}
