// Page entry, kept small and free of React so that it runs a few milliseconds after the document
// arrives: it asks for the main window's data, puts up the first screen as drawn at the start
// before when that still holds, and meanwhile loads React with the root of this window.
import '@/styles/index.css';
import type { ComponentType } from 'react';
import { windowLabel } from '@/bridge/backend';
import { pageSnapshot } from '@/bridge/early-snapshot';
import { pageFirstPart } from '@/bridge/first-part';
import { loadPageFaces } from '@/lib/page-faces';
import { putUpRememberedScreen } from './first-screen';

/** Each root is its own chunk: the quick-add window never loads the main window's screens, nor the reverse. */
function loadRoot(label: string): Promise<ComponentType> {
  if (label === 'quick-add') return import('@/quick-add/QuickAddWindow').then((m) => m.QuickAddWindow);
  return import('@/app/App').then((m) => m.App);
}

async function start(): Promise<void> {
  const element = document.getElementById('root');
  if (!element) return;
  const label = windowLabel();
  // The main window's list is read while its screens' chunk loads, not after. When a first screen
  // is remembered, only its part is read now: the whole snapshot's megabytes crossing into the page
  // would hold up the parsing of that chunk and the drawing of the screen, so the store reads it
  // once the screen is painted. Without one, the whole snapshot is read at once. The drawing kept
  // from the start before goes up first: its frame does not wait for React's code to be parsed.
  if (label !== 'quick-add') {
    // The font's Latin face is read while the data is: every first screen's text is in it.
    void loadPageFaces(' ');
    if (pageFirstPart.ask()) await putUpRememberedScreen().catch(() => {});
    else pageSnapshot.ask();
  }
  const [{ renderRoot }, Root] = await Promise.all([import('./root'), loadRoot(label)]);
  // The page's own timing mark, read by the bench: the screens' chunk is in and has run.
  performance.mark('quorvel-screens-loaded');
  renderRoot(element, Root);
}

start().catch((error: unknown) => console.error('the page could not start', error));
