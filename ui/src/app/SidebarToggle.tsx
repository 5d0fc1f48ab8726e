// The header button that brings the sidebar back: "Lists" (the drawer) on narrow windows, "Show
// sidebar" on wide ones while it is hidden; nothing otherwise.
import { Menu, PanelLeftOpen } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { uiStore, useUi } from '@/store/ui-store';
import { useNarrowWindow } from './use-narrow-window';

export function SidebarToggle() {
  const narrow = useNarrowWindow();
  const sidebarOpen = useUi((s) => s.sidebarOpen);
  const store = uiStore.getState;
  if (narrow) {
    return (
      <Button variant="ghost" size="icon-sm" aria-label="Lists" onClick={() => store().setDrawerOpen(true)}>
        <Menu />
      </Button>
    );
  }
  if (sidebarOpen) return null;
  return (
    <Button variant="ghost" size="icon-sm" aria-label="Show sidebar" onClick={() => store().setSidebarOpen(true)}>
      <PanelLeftOpen />
    </Button>
  );
}
