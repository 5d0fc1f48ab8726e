// Today's date text, checked every 30 s, so that views built on "today" move on at midnight.
import { useEffect, useState } from 'react';
import { dayText } from '@/lib/due-dates';

export const DAY_CHECK_MS = 30_000;

export function useDayTick(): string {
  const [day, setDay] = useState(() => dayText(new Date()));
  useEffect(() => {
    const timer = setInterval(() => setDay(dayText(new Date())), DAY_CHECK_MS);
    return () => clearInterval(timer);
  }, []);
  return day;
}
