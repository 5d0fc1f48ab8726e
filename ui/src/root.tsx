// The page's React root: renders this window's root component (the quick-add box or the main window).
import { StrictMode, type ComponentType } from 'react';
import { createRoot } from 'react-dom/client';

export function renderRoot(element: HTMLElement, Root: ComponentType): void {
  createRoot(element).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}
