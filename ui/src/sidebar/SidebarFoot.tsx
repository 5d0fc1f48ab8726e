// The sidebar's foot: the sync indicator, the update button while an update waits, settings.
import { Download, Settings } from 'lucide-react';
import { windowAction } from '@/actions/page-actions';
import { Button } from '@/components/ui/button';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { useUi } from '@/store/ui-store';
import { updaterStore, useUpdater } from '@/store/updater-store';
import { SyncIndicator } from './SyncIndicator';

function IconButton({ label, tooltip, onClick, children }: { label: string; tooltip: string; onClick(): void; children: React.ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="ghost" size="icon" className="size-8 shrink-0" aria-label={label} onClick={onClick}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent side="top">{tooltip}</TooltipContent>
    </Tooltip>
  );
}

const settingsAction = windowAction('settings');

export function SidebarFoot() {
  const user = useUi((s) => s.account?.username ?? null);
  const phase = useUpdater((s) => s.phase);
  const version = useUpdater((s) => s.version);
  const settings = user ? `${user} · ${settingsAction.label}` : settingsAction.label;
  const update = `Restart to update to ${version ?? ''}`;
  return (
    <div data-slot="sidebar-foot" className="flex items-center gap-1 border-t p-2">
      <SyncIndicator />
      {(phase === 'ready' || phase === 'installing') && (
        <IconButton label={update} tooltip={update} onClick={() => void updaterStore.getState().install()}>
          <Download />
        </IconButton>
      )}
      <IconButton label={settingsAction.label} tooltip={settings} onClick={() => settingsAction.run()}>
        <Settings />
      </IconButton>
    </div>
  );
}
