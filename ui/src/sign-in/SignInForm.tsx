// The sign-in form: server address, user name, password and the certificate switch; sends them
// exactly as typed and shows a refusal's text in a box that shakes on every failed attempt.
import { useRef, useState, type FormEvent } from 'react';
import { m } from 'motion/react';
import { ChevronRight, CircleAlert, Loader2 } from 'lucide-react';
import type { Account } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { Input } from '@/components/ui/input';
import { Label } from '@/components/ui/label';
import { Switch } from '@/components/ui/switch';
import { cn } from '@/lib/cn';
import { messageOf } from '@/store/context';
import { uiStore } from '@/store/ui-store';

export interface SignInFormProps {
  initial?: Pick<Account, 'serverUrl' | 'username' | 'acceptInvalidCerts'> | null;
  submitLabel?: string;
  onSuccess?: () => void;
}

const SHAKE = { x: [0, -8, 8, -6, 6, -3, 3, 0] };

export function SignInForm({ initial = null, submitLabel = 'Connect', onSuccess }: SignInFormProps) {
  const [serverUrl, setServerUrl] = useState(initial?.serverUrl ?? '');
  const [username, setUsername] = useState(initial?.username ?? '');
  const [password, setPassword] = useState('');
  const [insecure, setInsecure] = useState(initial?.acceptInvalidCerts ?? false);
  const [advanced, setAdvanced] = useState(initial?.acceptInvalidCerts ?? false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<{ text: string; attempt: number } | null>(null);
  // Each failure gets a new box, so that the shake runs again also for the same text.
  const attempts = useRef(0);
  const incomplete = serverUrl === '' || username === '' || password === '';

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || incomplete) return;
    setFailure(null);
    setBusy(true);
    try {
      await uiStore.getState().connect({ serverUrl, username, password, acceptInvalidCerts: insecure });
      setBusy(false);
      onSuccess?.();
    } catch (error) {
      setBusy(false);
      attempts.current += 1;
      setFailure({ text: messageOf(error), attempt: attempts.current });
    }
  };

  return (
    <form data-slot="sign-in-form" className="grid gap-4 text-left" onSubmit={(e) => void submit(e)}>
      <div className="grid gap-1.5">
        <Label htmlFor="server">Server address</Label>
        <Input
          id="server"
          value={serverUrl}
          onChange={(e) => setServerUrl(e.target.value)}
          placeholder="https://dav.example.com"
          autoComplete="url"
          spellCheck={false}
          autoFocus={initial === null}
          required
        />
        <p className="text-xs text-muted-foreground">
          {"Your Baikal address. If it isn't found automatically, use the full URL ending in"} <code className="font-mono">/dav.php</code>.
        </p>
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="username">Username</Label>
        <Input id="username" value={username} onChange={(e) => setUsername(e.target.value)} autoComplete="username" spellCheck={false} required />
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="password">Password</Label>
        <Input
          id="password"
          type="password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          autoComplete="current-password"
          autoFocus={initial !== null}
          required
        />
      </div>
      <div className="grid gap-2">
        <button
          type="button"
          className="flex w-fit items-center gap-1 text-xs text-muted-foreground hover:text-foreground"
          aria-expanded={advanced}
          onClick={() => setAdvanced((a) => !a)}
        >
          <ChevronRight className={cn('size-3.5 transition-transform', advanced && 'rotate-90')} aria-hidden />
          Advanced
        </button>
        {advanced && (
          <div className="grid gap-1.5 rounded-md border p-3">
            <div className="flex items-center justify-between gap-3">
              <Label htmlFor="insecure">Accept invalid TLS certificates</Label>
              <Switch id="insecure" checked={insecure} onCheckedChange={setInsecure} />
            </div>
            <p className="text-xs text-muted-foreground">
              Only for self-signed certificates on your own network. Prefer installing your CA certificate in the system instead — the app
              trusts the system certificate store.
            </p>
          </div>
        )}
      </div>
      {failure && (
        <m.div
          key={failure.attempt}
          data-slot="sign-in-error"
          role="alert"
          data-attempt={failure.attempt}
          className="flex items-start gap-2 rounded-md border border-destructive/40 bg-destructive/10 p-3 text-sm text-destructive"
          animate={SHAKE}
          transition={{ duration: 0.42 }}
        >
          <CircleAlert className="mt-0.5 size-4 shrink-0" aria-hidden />
          <span>{failure.text}</span>
        </m.div>
      )}
      <Button type="submit" disabled={busy || incomplete}>
        {busy ? (
          <>
            <Loader2 className="animate-spin" aria-hidden />
            Connecting…
          </>
        ) : (
          submitLabel
        )}
      </Button>
      <p className="text-center text-xs text-muted-foreground">Your password is stored securely in the system keyring.</p>
    </form>
  );
}
