// The toast area: bottom centre, a close button on each toast, in the popover colours of the theme.
import type { CSSProperties } from 'react';
import { Toaster as Sonner } from 'sonner';
import { useTheme } from '@/theme/use-theme';

export function Toaster() {
  const { resolved } = useTheme();
  return (
    <Sonner
      data-slot="toaster"
      theme={resolved}
      position="bottom-center"
      closeButton
      className="toaster group"
      style={
        {
          '--normal-bg': 'var(--popover)',
          '--normal-text': 'var(--popover-foreground)',
          '--normal-border': 'var(--border)',
        } as CSSProperties
      }
    />
  );
}
