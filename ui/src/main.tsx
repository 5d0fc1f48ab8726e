// Page entry: loads the root of this window (the quick-add box or the main window) and renders it.
import '@/styles/index.css';
import { StrictMode, type ComponentType } from 'react';
import { createRoot } from 'react-dom/client';
import { windowLabel } from '@/bridge/backend';
import { pageSnapshot } from '@/bridge/early-snapshot';
import { pageFirstPart } from '@/bridge/first-part';

/** Each root is its own chunk: the quick-add window never loads the main window's screens, nor the reverse. */
function loadRoot(label: string): Promise<ComponentType> {
  if (label === 'quick-add') return import('@/quick-add/QuickAddWindow').then((m) => m.QuickAddWindow);
  return import('@/app/App').then((m) => m.App);
}

async function start(): Promise<void> {
  const element = document.getElementById('root');
  if (!element) return;
  const label = windowLabel();
  // The main window's list is read while its screens' chunk loads, not after: the first screen's
  // part first when one is remembered, and the whole snapshot crossing meanwhile, parsed once that
  // screen is drawn.
  if (label !== 'quick-add') pageSnapshot.ask(pageFirstPart.ask());
  const Root = await loadRoot(label);
  createRoot(element).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}

start().catch((error: unknown) => console.error('the page could not start', error));
