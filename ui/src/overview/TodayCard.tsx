// The overview's first card: today's progress with its ring, the time of day and the streak.
import { Moon, Sun } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import type { OverviewStats } from './overview-stats';
import { todayCardText } from './overview-text';
import { OverviewCard } from './OverviewCard';

const R = 28;
const CIRCLE = 2 * Math.PI * R;

export function TodayCard({ stats, now }: { stats: OverviewStats; now: Date }) {
  const text = todayCardText(stats);
  return (
    <OverviewCard title={text.title} description={text.description} target="today" className="sm:col-span-2">
      <div className="flex items-center gap-4">
        <div className="relative size-16" data-slot="progress-ring" data-percent={text.percent}>
          <svg viewBox="0 0 64 64" className="size-16 -rotate-90">
            <circle cx="32" cy="32" r={R} className="fill-none stroke-muted" strokeWidth="6" />
            <circle cx="32" cy="32" r={R} className="fill-none stroke-primary" strokeWidth="6" strokeLinecap="round" strokeDasharray={CIRCLE} strokeDashoffset={CIRCLE * (1 - text.percent / 100)} />
          </svg>
          <span className="absolute inset-0 flex items-center justify-center text-sm font-semibold tabular-nums">{`${text.percent}%`}</span>
        </div>
        {now.getHours() < 18 ? <Sun aria-label="Day" className="size-6 text-amber-500" /> : <Moon aria-label="Evening" className="size-6 text-indigo-400" />}
        {text.streak && <Badge variant="secondary" data-slot="streak">{text.streak}</Badge>}
      </div>
    </OverviewCard>
  );
}
