// The settings' updates section: the version, then either how this copy is updated or the update
// state with its button, and the automatic-check switch.
import { Loader2 } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { cn } from '@/lib/cn';
import { updaterStore, useUpdater } from '@/store/updater-store';
import { useUi } from '@/store/ui-store';
import { installKindText } from './choices';
import { SwitchRow } from './SwitchRow';
import { updatePhaseText } from './update-text';

export function UpdatesSection({ version }: { version: string | null }) {
  const state = useUpdater((s) => s);
  const installKind = useUi((s) => s.settings?.platform.installKind);
  const lead = `You have version ${version ?? '…'}. `;

  if (!state.supported) {
    return (
      <section data-section="updates" className="grid gap-2">
        <h3 className="text-sm font-semibold">Updates</h3>
        <p data-slot="update-line" className="text-sm text-muted-foreground">
          {lead}
          {installKindText(installKind)}
        </p>
      </section>
    );
  }

  const { phase } = state;
  const restart = phase === 'ready' || phase === 'installing';
  const working = phase === 'checking' || phase === 'downloading' || phase === 'installing';
  return (
    <section data-section="updates" className="grid gap-3">
      <h3 className="text-sm font-semibold">Updates</h3>
      <div className="flex items-center justify-between gap-4">
        <p data-slot="update-line" className="text-sm text-muted-foreground">
          {lead}
          <span className={cn(phase === 'error' && 'text-destructive')}>{updatePhaseText(state, new Date())}</span>
        </p>
        {restart ? (
          <Button size="sm" disabled={phase === 'installing'} onClick={() => void updaterStore.getState().install()}>
            {phase === 'installing' && <Loader2 className="animate-spin" aria-hidden />}
            Restart &amp; update
          </Button>
        ) : (
          <Button variant="outline" size="sm" disabled={working} onClick={() => void updaterStore.getState().check(true)}>
            {working && <Loader2 className="animate-spin" aria-hidden />}
            Check now
          </Button>
        )}
      </div>
      <SwitchRow
        id="auto-update"
        label="Check for updates automatically"
        checked={state.autoCheck}
        onChange={(on) => updaterStore.getState().setAutoCheck(on)}
      />
    </section>
  );
}
