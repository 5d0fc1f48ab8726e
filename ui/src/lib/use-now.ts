// The current time, refreshed every 30 s (clocks, "now" lines and today rules of a screen).
import { useEffect, useState } from 'react';

export const NOW_REFRESH_MS = 30_000;

export function useNow(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), NOW_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}
