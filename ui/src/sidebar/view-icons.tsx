// The icons of the built-in views, shared by the sidebar and the command palette.
import type { ReactNode } from 'react';
import { CalendarClock, CalendarDays, ChartColumn, Inbox, Star, Sun } from 'lucide-react';

export const viewIcons: Readonly<Record<string, ReactNode>> = {
  today: <Sun />,
  plan: <CalendarClock />,
  upcoming: <CalendarDays />,
  important: <Star />,
  all: <Inbox />,
  overview: <ChartColumn />,
};
