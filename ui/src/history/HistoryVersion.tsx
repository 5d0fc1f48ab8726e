// One kept version in the history timeline: its source, time and changes; opened, what restoring
// it would change, and the button that does.
import { CirclePlus, Cloud, History, Laptop, RotateCcw } from 'lucide-react';
import type { HistoryEntry, Task, VersionSource } from '@/bridge/records';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { cn } from '@/lib/cn';
import { differingFields, type ShowContext } from '@/logic/compared-fields';
import { titleOf } from '@/logic/task-title';
import { versionTimeLabel } from '@/logic/version-time';

const sources: Record<VersionSource, { label: string; Icon: typeof Cloud }> = {
  created: { label: 'Created', Icon: CirclePlus },
  here: { label: 'Changed here', Icon: Laptop },
  elsewhere: { label: 'Changed on another device', Icon: Cloud },
  earlier: { label: 'How it was', Icon: History },
};

export interface HistoryVersionProps {
  entry: HistoryEntry;
  /** The next older version; null for the oldest. */
  older: Task | null;
  current: Task;
  isCurrent: boolean;
  open: boolean;
  readOnly: boolean;
  ctx: ShowContext;
  onToggle(): void;
  onRestore(): void;
}

export function HistoryVersion({ entry, older, current, isCurrent, open, readOnly, ctx, onToggle, onRestore }: HistoryVersionProps) {
  const { label, Icon } = sources[entry.source] ?? sources.earlier;
  const changes = older ? differingFields(older, entry.task) : [];
  const restoring = differingFields(current, entry.task);
  const openable = restoring.length > 0;
  return (
    <li data-slot="history-version" data-source={entry.source} className="relative grid gap-1 pl-8">
      <Icon
        aria-hidden
        className={cn('absolute top-2 left-1 size-4', isCurrent ? 'text-primary' : entry.source === 'elsewhere' ? 'text-amber-500' : 'text-muted-foreground')}
      />
      <button
        type="button"
        data-slot="history-version-head"
        disabled={!openable}
        aria-expanded={openable ? open : undefined}
        onClick={onToggle}
        className="grid gap-0.5 rounded-md p-1.5 text-left text-sm enabled:hover:bg-accent disabled:cursor-default"
      >
        <span className="flex items-center gap-2">
          <span className="font-medium">{label}</span>
          <span className="text-xs text-muted-foreground">{versionTimeLabel(entry.at, ctx.now)}</span>
          {isCurrent && <Badge variant="secondary">Current</Badge>}
          {/* A version that can be restored says so before it is opened. */}
          {openable && !open && (
            <span data-slot="history-restore-offer" className="ml-auto inline-flex items-center gap-1 text-xs font-medium text-primary">
              <RotateCcw aria-hidden className="size-3" />
              Restore…
            </span>
          )}
        </span>
        <span className="text-xs text-muted-foreground">
          {changes.length === 0 ? titleOf(entry.task) : changes.map((f) => `${f.label}: ${f.shown(entry.task, ctx)}`).join(' · ')}
        </span>
      </button>
      {open && openable && (
        <div data-slot="history-restore" className="grid gap-2 rounded-md border p-3 text-sm">
          <span className="text-xs font-medium text-muted-foreground">Restoring changes</span>
          {restoring.map((f) => (
            <div key={f.key} className="grid gap-0.5">
              <span className="text-xs text-muted-foreground">{f.label}</span>
              <span className="whitespace-pre-line">
                <s className="text-muted-foreground">{f.shown(current, ctx)}</s>
                {' → '}
                {f.shown(entry.task, ctx)}
              </span>
            </div>
          ))}
          <Button size="sm" className="w-fit" disabled={readOnly} onClick={onRestore}>
            <RotateCcw aria-hidden />
            {' Restore this version'}
          </Button>
        </div>
      )}
    </li>
  );
}
