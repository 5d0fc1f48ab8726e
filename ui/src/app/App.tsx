// The main window's root. For now it only reports that the window is ready.
import { useEffect } from 'react';
import { signalReady } from '@/bridge/ready';

export function App() {
  useEffect(() => signalReady(), []);
  return <div data-root="app" className="h-full" />;
}
