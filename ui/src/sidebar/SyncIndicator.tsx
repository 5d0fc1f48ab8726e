// The synchronisation state at the foot of the sidebar; redrawn with the page's clock (every 30 s)
// so that "Synced 5 min ago" stays true. A click opens settings when a sign-in is needed and syncs otherwise.
import { CircleAlert, CircleCheck, CloudOff, RefreshCw, TriangleAlert } from 'lucide-react';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { cn } from '@/lib/cn';
import { liveStateProps } from '@/lib/drawn-screen';
import { useNow } from '@/lib/use-now';
import { uiStore, useUi } from '@/store/ui-store';
import { type IndicatorKind, syncIndicatorRow, syncIndicatorTooltip } from './sync-indicator-text';


const icons: Record<IndicatorKind, React.ReactNode> = {
  syncing: <RefreshCw className="animate-spin" />,
  offline: <CloudOff className="text-amber-500" />,
  auth: <CircleAlert className="text-destructive" />,
  error: <TriangleAlert className="text-destructive" />,
  pending: <RefreshCw />,
  synced: <CircleCheck className="text-green-600" />,
};

export function SyncIndicator() {
  const now = useNow();
  // What it shows, as texts: a status that shows the same (an edit's new count of changes while a
  // sign-in is needed) draws nothing again.
  const kind = useUi((s) => syncIndicatorRow(s.status, s.lastSync, now).kind);
  const text = useUi((s) => syncIndicatorRow(s.status, s.lastSync, now).text);
  const tooltip = useUi((s) => syncIndicatorTooltip(s.status));
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          type="button"
          data-slot="sync-indicator"
          data-state={kind}
          {...liveStateProps}
          className={cn('flex min-w-0 flex-1 items-center gap-2 rounded-md px-2 py-1.5 text-left text-xs text-muted-foreground hover:bg-sidebar-accent/60 [&_svg]:size-4 [&_svg]:shrink-0')}
          onClick={() => {
            const state = uiStore.getState();
            if (state.status.state === 'auth-required') state.setSettingsOpen(true);
            else void state.sync(true);
          }}
        >
          {icons[kind]}
          <span className="truncate">{text}</span>
        </button>
      </TooltipTrigger>
      <TooltipContent side="top">{tooltip}</TooltipContent>
    </Tooltip>
  );
}
