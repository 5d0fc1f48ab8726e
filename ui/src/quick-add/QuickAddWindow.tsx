// The quick-add window's root. For now it only reports that the window is ready.
import { useEffect } from 'react';
import { signalReady } from '@/bridge/ready';

export function QuickAddWindow() {
  useEffect(() => signalReady(), []);
  return <div data-root="quick-add" className="h-full" />;
}
