// Page entry: loads the root of this window (the quick-add box or the main window) and renders it.
import '@/styles/index.css';
import { StrictMode, type ComponentType } from 'react';
import { createRoot } from 'react-dom/client';
import { windowLabel } from '@/bridge/backend';
import { pageSnapshot } from '@/bridge/early-snapshot';
import { pageFirstPart } from '@/bridge/first-part';
import { signalReady } from '@/bridge/ready';
import { markFirstDrawn } from '@/app/use-first-drawn-mark';
import { drawnScreenFor, pageEnvironment, putUpDrawnScreen } from '@/lib/drawn-screen';

/** Each root is its own chunk: the quick-add window never loads the main window's screens, nor the reverse. */
function loadRoot(label: string): Promise<ComponentType> {
  if (label === 'quick-add') return import('@/quick-add/QuickAddWindow').then((m) => m.QuickAddWindow);
  return import('@/app/App').then((m) => m.App);
}

/**
 * Puts up the first screen as drawn at the start before, when the first part is the same as then:
 * the window is shown with it while the screens' code loads, and React draws over it.
 */
async function putUpRememberedScreen(): Promise<void> {
  const html = await drawnScreenFor(pageFirstPart.peek(), pageEnvironment());
  if (html === null || !putUpDrawnScreen(html)) return;
  signalReady();
  markFirstDrawn();
}

async function start(): Promise<void> {
  const element = document.getElementById('root');
  if (!element) return;
  const label = windowLabel();
  // The main window's list is read while its screens' chunk loads, not after. When a first screen
  // is remembered, only its part is read now: the whole snapshot's megabytes crossing into the page
  // would hold up the parsing of that chunk and the drawing of the screen, so the store reads it
  // once the screen is painted. Without one, the whole snapshot is read at once.
  if (label !== 'quick-add') {
    if (pageFirstPart.ask()) void putUpRememberedScreen().catch(() => {});
    else pageSnapshot.ask();
  }
  const Root = await loadRoot(label);
  // The page's own timing mark, read by the bench: the screens' chunk is in and has run.
  performance.mark('quorvel-screens-loaded');
  createRoot(element).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}

start().catch((error: unknown) => console.error('the page could not start', error));
