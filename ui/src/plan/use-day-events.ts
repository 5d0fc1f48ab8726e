// A day's calendar events: the saved answer for the day at once, then a fresh request; again
// every 5 minutes, when the window gains the focus while visible, and after each sync. A failed
// request keeps what is shown and reports why.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { CalEvent, EventsResult } from '@/bridge/records';
import { backendApi } from '@/bridge/backend-api';
import { messageOf } from '@/store/context';
import { useUi } from '@/store/ui-store';
import { dayRange } from './plan-logic';

export const EVENTS_REFRESH_MS = 300_000;

/** The last answer for each day's `from`, for the life of the page. */
export const eventsCache = new Map<string, EventsResult>();

export interface DayEvents {
  events: CalEvent[];
  fetchedAt: string | null;
  error: string | null;
  loading: boolean;
}

const EMPTY: EventsResult = { events: [], fetchedAt: null, error: null };

export function useDayEvents(day: Date): DayEvents {
  const { from, to } = dayRange(day);
  const lastSync = useUi((s) => s.lastSync);
  const [shown, setShown] = useState<EventsResult>(() => eventsCache.get(from) ?? EMPTY);
  const [shownFrom, setShownFrom] = useState(from);
  // A new day shows its saved answer in the same render, never the previous day's events.
  if (shownFrom !== from) {
    setShownFrom(from);
    setShown(eventsCache.get(from) ?? EMPTY);
  }
  const [loading, setLoading] = useState(false);
  const current = useRef(from);
  current.current = from;

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const result = await backendApi.getEvents(from, to);
      eventsCache.set(from, result);
      if (current.current === from) setShown(result);
    } catch (error) {
      if (current.current === from) setShown((held) => ({ ...held, error: messageOf(error) }));
    } finally {
      if (current.current === from) setLoading(false);
    }
  }, [from, to]);

  useEffect(() => {
    void load();
  }, [load, lastSync]);

  useEffect(() => {
    const timer = setInterval(() => void load(), EVENTS_REFRESH_MS);
    const onFocus = () => {
      if (document.visibilityState === 'visible') void load();
    };
    window.addEventListener('focus', onFocus);
    return () => {
      clearInterval(timer);
      window.removeEventListener('focus', onFocus);
    };
  }, [load]);

  return { events: shown.events, fetchedAt: shown.fetchedAt, error: shown.error, loading };
}
