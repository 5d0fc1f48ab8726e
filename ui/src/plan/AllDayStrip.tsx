// The day's all-day events as chips above the timeline.
import type { CalEvent } from '@/bridge/records';

export function AllDayStrip({ events }: { events: readonly CalEvent[] }) {
  const allDay = events.filter((e) => e.allDay);
  if (allDay.length === 0) return null;
  return (
    <div data-slot="all-day" className="flex flex-wrap gap-1 border-b px-2 py-1 pl-14">
      {allDay.map((e) => (
        <span
          key={e.id}
          title={e.title}
          data-slot="all-day-chip"
          className="max-w-48 truncate rounded-sm px-2 py-0.5 text-xs"
          style={{ backgroundColor: `color-mix(in oklab, ${e.color ?? 'var(--muted-foreground)'} 25%, var(--background))` }}
        >
          {e.title}
        </span>
      ))}
    </div>
  );
}
