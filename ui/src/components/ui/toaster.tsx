// The toast area: bottom centre above any banner, a close button on each toast, in the popover
// colours of the theme.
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
      // Above the banners laid over the main column's foot (see BannerStack).
      offset={{ bottom: 'calc(24px + var(--banner-room, 0px))' }}
      mobileOffset={{ bottom: 'calc(16px + var(--banner-room, 0px))' }}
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
