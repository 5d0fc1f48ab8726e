// The overview's fourteen bars of completions, oldest at the left.
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import type { DayCount } from './overview-stats';
import { barHeight, barTooltip } from './overview-text';
import { OverviewCard } from './OverviewCard';

export function CompletedCard({ days }: { days: readonly DayCount[] }) {
  const most = Math.max(0, ...days.map((d) => d.count));
  return (
    <OverviewCard title="Completed, last 14 days" description="Cancelled tasks don't count" className="sm:col-span-2">
      <div className="flex h-20 items-end gap-1.5">
        {days.map((d) => (
          <Tooltip key={d.day.getTime()}>
            <TooltipTrigger asChild>
              <div className="flex flex-1 flex-col items-center gap-1" data-slot="day-bar" data-count={d.count}>
                <div className="w-full rounded-sm bg-primary/80" style={{ height: barHeight(d.count, most) }} />
                <span className="text-[10px] text-muted-foreground">{d.letter}</span>
              </div>
            </TooltipTrigger>
            <TooltipContent>{barTooltip(d.count, d.day)}</TooltipContent>
          </Tooltip>
        ))}
      </div>
    </OverviewCard>
  );
}
