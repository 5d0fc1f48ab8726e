// The main window's root: theme, start-up, timers, and the screen for the state the page is in.
import { useEffect, useLayoutEffect, useState } from 'react';
import { LazyMotion, MotionConfig } from 'motion/react';
import { Toaster } from '@/components/ui/toaster';
import { TooltipProvider } from '@/components/ui/tooltip';
import { prepareClassMerge } from '@/lib/cn';
import { keepFocusHistory } from '@/lib/focus-return';
import { takeDownDrawnScreen } from '@/lib/drawn-screen';
import { messageOf } from '@/store/context';
import { autoSyncTimer, snoozeWakeTimer, updateCheckTimer } from '@/store/timers';
import { uiStore, useUi } from '@/store/ui-store';
import { updaterStore } from '@/store/updater-store';
import { useMainShortcuts } from '@/keyboard/main-shortcuts';
import { useTheme } from '@/theme/use-theme';
import { suppressContextMenu } from './context-menu';
import { LATER_FALLBACK_MS, detailPaneModule, dialogsModule, motionFeaturesModule, rowGlideModule } from './later-screens';
import { loadAfterFirstFrame, loadedLater } from './later-module';
import { LaterDialogs } from './LaterDialogs';
import { InitFailure } from './InitFailure';
import { SignInScreen } from '@/sign-in/SignInScreen';
import { startMainWindow } from './start-main-window';
import { WorkingLayout } from './WorkingLayout';

// Motion components draw at once without their features and animate once these are loaded.
const motionFeatures = () => loadedLater(motionFeaturesModule).then((m) => m.default);

export function App() {
  useTheme();
  const [failure, setFailure] = useState<string | null>(null);
  // The first screen's part of the data is drawn as the signed-in frame, its actions held back.
  const ready = useUi((s) => s.ready || s.firstPart);
  const signedIn = useUi((s) => s.account !== null);

  useEffect(() => {
    let mounted = true;
    startMainWindow(uiStore).catch((error: unknown) => {
      if (mounted) setFailure(messageOf(error));
    });
    return () => {
      mounted = false;
    };
  }, []);
  useEffect(() => {
    // Behind the start's first calls, while their answers are awaited.
    const timer = setTimeout(prepareClassMerge, 0);
    return () => clearTimeout(timer);
  }, []);
  useEffect(() => autoSyncTimer(uiStore, { window, document }), []);
  useEffect(() => snoozeWakeTimer(uiStore), []);
  useEffect(() => updateCheckTimer(updaterStore), []);
  useEffect(() => suppressContextMenu(document), []);
  useEffect(keepFocusHistory, []);
  useEffect(() => loadAfterFirstFrame([dialogsModule, detailPaneModule, motionFeaturesModule, rowGlideModule], LATER_FALLBACK_MS), []);
  useMainShortcuts();

  let screen = null;
  if (failure !== null) screen = <InitFailure message={failure} />;
  else if (ready) screen = signedIn ? <WorkingLayout /> : <SignInScreen />;
  // The first screen's drawing put up before React goes once React's screen is committed, before it is painted.
  const drawn = screen !== null;
  useLayoutEffect(() => {
    if (drawn) takeDownDrawnScreen();
  }, [drawn]);

  return (
    <div data-root="app" className="h-full">
      <MotionConfig reducedMotion="user">
        <LazyMotion features={motionFeatures}>
        <TooltipProvider delayDuration={300}>
          {screen}
          {failure === null && (
            <>
              <LaterDialogs />
              <Toaster />
            </>
          )}
        </TooltipProvider>
        </LazyMotion>
      </MotionConfig>
    </div>
  );
}
