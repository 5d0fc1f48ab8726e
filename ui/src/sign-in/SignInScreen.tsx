// The screen shown while no account is signed in: the welcome card with the sign-in form.
import { Aurora } from '@/components/ui/aurora';
import { WordFadeHeading } from '@/components/ui/word-fade-heading';
import { SignInForm } from './SignInForm';

export function SignInScreen() {
  return (
    <Aurora data-frame="sign-in" className="flex h-full items-center justify-center overflow-y-auto bg-background p-6 text-foreground">
      <div className="w-full max-w-sm rounded-xl border bg-card/90 p-8 text-center shadow-lg backdrop-blur">
        <img src="/icon.svg" alt="" className="mx-auto mb-4 size-14" />
        <WordFadeHeading text="Welcome to Quorvel" />
        <p className="mt-2 mb-6 text-sm text-muted-foreground">Connect to your Baikal server to get started.</p>
        <SignInForm />
      </div>
    </Aurora>
  );
}
