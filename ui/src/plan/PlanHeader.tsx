// The plan view's header: the day, its planned and free time, the events' state and day buttons.
import { format } from 'date-fns';
import { ChevronLeft, ChevronRight, CloudOff } from 'lucide-react';
import { SidebarToggle } from '@/app/SidebarToggle';
import { Button } from '@/components/ui/button';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { durationText } from '@/logic/duration';
import type { DayEvents } from './use-day-events';

export interface PlanHeaderProps {
  day: Date;
  isToday: boolean;
  plannedMinutes: number;
  freeMinutes: number;
  events: DayEvents;
  onDay(step: -1 | 0 | 1): void;
}

function EventsState({ events }: { events: DayEvents }) {
  if (events.error !== null) {
    return (
      <Tooltip>
        <TooltipTrigger asChild>
          <span data-slot="events-state" className="flex items-center gap-1 text-xs text-muted-foreground">
            <CloudOff aria-hidden className="size-3.5" />
            {events.events.length > 0 ? 'Saved events' : 'No events'}
          </span>
        </TooltipTrigger>
        <TooltipContent>{events.error}</TooltipContent>
      </Tooltip>
    );
  }
  if (events.loading) return <span role="status" aria-label="Loading events" className="size-2 animate-pulse rounded-full bg-primary" />;
  return null;
}

export function PlanHeader({ day, isToday, plannedMinutes, freeMinutes, events, onDay }: PlanHeaderProps) {
  const line = [format(day, 'd MMMM')];
  if (plannedMinutes > 0) line.push(`${durationText(plannedMinutes)} planned`);
  if (freeMinutes > 0) line.push(`${durationText(freeMinutes)} free until 18:00`);
  return (
    <header data-slot="plan-header" className="flex items-center gap-2 border-b px-4 py-3">
      <SidebarToggle />
      <div className="flex min-w-0 flex-1 flex-col">
        <h1 className="flex items-center gap-2 text-lg font-semibold">
          {isToday ? 'Today' : format(day, 'EEEE')}
          <EventsState events={events} />
        </h1>
        <p data-slot="plan-subtitle" className="truncate text-xs text-muted-foreground">{line.join(' · ')}</p>
      </div>
      {!isToday && (
        <Button variant="outline" size="sm" onClick={() => onDay(0)}>
          Today
        </Button>
      )}
      <Button variant="ghost" size="icon-sm" aria-label="Previous day" onClick={() => onDay(-1)}>
        <ChevronLeft />
      </Button>
      <Button variant="ghost" size="icon-sm" aria-label="Next day" onClick={() => onDay(1)}>
        <ChevronRight />
      </Button>
    </header>
  );
}
