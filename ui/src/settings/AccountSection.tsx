// The settings' account section: server, user and last sync; the sign-in form while the password
// is refused or being changed; otherwise "Sync now", "Change password…" and "Sign out".
import { useEffect, useState } from 'react';
import { RefreshCw } from 'lucide-react';
import type { Account } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { cn } from '@/lib/cn';
import { sinceText } from '@/lib/date-labels';
import { useNow } from '@/lib/use-now';
import { SignInForm } from '@/sign-in/SignInForm';
import { uiStore, useUi } from '@/store/ui-store';
import { closeSettings } from './open-settings';
import { SignOutDialog } from './SignOutDialog';

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex gap-3 text-sm">
      <span className="w-20 shrink-0 text-muted-foreground">{label}</span>
      <span className="min-w-0 break-all">{value}</span>
    </div>
  );
}

export function AccountSection({ account }: { account: Account }) {
  const state = useUi((s) => s.status.state);
  const message = useUi((s) => s.status.message);
  const lastSync = useUi((s) => s.lastSync);
  // The sidebar's clock: the two say the same.
  const now = useNow();
  const [changing, setChanging] = useState(false);
  const [signingOut, setSigningOut] = useState(false);
  useEffect(() => setChanging(false), [state]);
  const showForm = state === 'auth-required' || changing;

  return (
    <section data-section="account" className="grid gap-3">
      <h3 className="text-sm font-semibold">Account</h3>
      <div className="grid gap-1">
        <Row label="Server" value={account.serverUrl} />
        <Row label="User" value={account.username} />
        <Row label="Last sync" value={sinceText(lastSync, now)} />
      </div>
      {message && <p className="text-sm text-destructive">{message}</p>}
      {showForm ? (
        <SignInForm
          initial={account}
          submitLabel="Sign in"
          onSuccess={() => {
            setChanging(false);
            closeSettings();
          }}
        />
      ) : (
        <div className="flex flex-wrap items-center gap-2">
          <Button variant="outline" size="sm" onClick={() => void uiStore.getState().sync(true)}>
            <RefreshCw className={cn(state === 'syncing' && 'animate-spin')} aria-hidden />
            Sync now
          </Button>
          <Button variant="outline" size="sm" onClick={() => setChanging(true)}>
            Change password…
          </Button>
          <Button variant="ghost" size="sm" className="ml-auto text-destructive hover:text-destructive" onClick={() => setSigningOut(true)}>
            Sign out
          </Button>
        </div>
      )}
      <SignOutDialog open={signingOut} onOpenChange={setSigningOut} />
    </section>
  );
}
