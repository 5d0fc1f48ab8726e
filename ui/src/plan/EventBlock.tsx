// A timed calendar event on the timeline, in its calendar's colour; it cannot be moved or opened.
import type { CalEvent } from '@/bridge/records';
import { parseDue } from '@/lib/due-dates';
import { hhmm } from './plan-text';

export interface EventBlockProps {
  event: CalEvent;
  start: number;
  end: number;
  left: number;
  width: number;
}

export function EventBlock({ event, start, end, left, width }: EventBlockProps) {
  const from = parseDue(event.start)!.date;
  const to = parseDue(event.end)!.date;
  const range = `${hhmm(from.getHours() * 60 + from.getMinutes())}–${hhmm(to.getHours() * 60 + to.getMinutes())}`;
  const long = end - start >= 45;
  const tooltip = [event.title, range, ...(event.location ? [event.location] : [])].join('\n');
  const color = event.color ?? 'var(--muted-foreground)';
  return (
    <div
      data-slot="event-block"
      data-event-id={event.id}
      title={tooltip}
      className="absolute overflow-hidden rounded-md border-l-4 px-2 py-0.5 text-xs"
      style={{
        top: start,
        height: Math.max(end - start, 15),
        left: `calc(3.5rem + (100% - 3.5rem) * ${left})`,
        width: `calc((100% - 3.5rem) * ${width} - 2px)`,
        borderColor: color,
        backgroundColor: `color-mix(in oklab, ${color} 18%, var(--background))`,
      }}
    >
      <span className="font-medium">{event.title}</span> <span className="text-muted-foreground">{range.slice(0, 5)}</span>
      {long && (
        <span className="block text-muted-foreground">
          {`–${range.slice(6)}`}
          {event.location && ` ${event.location}`}
        </span>
      )}
    </div>
  );
}
