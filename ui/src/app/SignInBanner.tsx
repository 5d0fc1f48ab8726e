// The banner over the main column while the server refuses the saved password.
import { CircleAlert } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { uiStore } from '@/store/ui-store';

export const SIGN_IN_BANNER_TEXT = 'Your Baikal server rejected the saved password. Changes are kept until you sign in again.';

export function SignInBanner() {
  return (
    <div data-frame="sign-in-banner" role="alert" className="rounded-lg border bg-background bg-linear-to-r from-destructive/10 to-destructive/10 px-4 py-2 text-sm shadow-lg flex items-center gap-3">
      <CircleAlert className="size-4 shrink-0 text-destructive" aria-hidden />
      <p className="min-w-0 flex-1">{SIGN_IN_BANNER_TEXT}</p>
      <Button variant="outline" size="sm" onClick={() => uiStore.getState().setSettingsOpen(true)}>
        Sign in
      </Button>
    </div>
  );
}
