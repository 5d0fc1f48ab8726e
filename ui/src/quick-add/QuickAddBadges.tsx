// What the quick-add parse found, as a row of badges (list, start, due, priority, repeat, tags),
// followed by the last failed add's message.
import type { ReactNode } from 'react';
import { AtSign, Calendar, Hash, Hourglass, Repeat } from 'lucide-react';
import type { TaskList } from '@/bridge/records';
import { PriorityFlag } from '@/components/priority-flag';
import { cn } from '@/lib/cn';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import { priorityLevel, priorityLevels } from '@/lib/priority';
import type { QuickAddFields } from '@/logic/quick-add';
import { repeatLabel } from '@/logic/repeat-text';

function Item({ kind, failed, children }: { kind: string; failed?: boolean; children: ReactNode }) {
  return (
    <span
      data-badge={kind}
      className={cn(
        'inline-flex shrink-0 items-center gap-1 rounded-md px-1.5 py-0.5 text-xs font-medium whitespace-nowrap [&>svg]:size-3 [&>svg]:shrink-0',
        failed ? 'bg-destructive/10 text-destructive' : 'bg-secondary text-secondary-foreground',
      )}
    >
      {children}
    </span>
  );
}

export interface QuickAddBadgesProps {
  fields: QuickAddFields;
  /** The list the typed "@" name designates, if any. */
  matched: TaskList | null;
  error: string | null;
}

export function QuickAddBadges({ fields, matched, error }: QuickAddBadgesProps) {
  const now = new Date();
  const start = parseDue(fields.start);
  const due = parseDue(fields.due);
  const level = priorityLevel(fields.priority);
  const levelLabel = priorityLevels.find((l) => l.level === level)?.label;
  const repeat = repeatLabel(fields.rrule);
  return (
    <div data-slot="quick-add-badges" className="flex min-h-6 items-center gap-1.5 overflow-hidden">
      {fields.list !== null &&
        (matched ? (
          <Item kind="list">
            <AtSign aria-hidden />
            {matched.name}
          </Item>
        ) : (
          <Item kind="list" failed>
            <AtSign aria-hidden />
            {`No list “${fields.list}”`}
          </Item>
        ))}
      {start && (
        <Item kind="start">
          <Hourglass aria-hidden />
          {`Starts ${dueLabel(start, now)}`}
        </Item>
      )}
      {due && (
        <Item kind="due">
          <Calendar aria-hidden />
          {dueLabel(due, now)}
        </Item>
      )}
      {level !== 'none' && (
        <Item kind="priority">
          <PriorityFlag priority={fields.priority} className="size-3" />
          {levelLabel}
        </Item>
      )}
      {repeat && (
        <Item kind="repeat">
          <Repeat aria-hidden />
          {repeat}
        </Item>
      )}
      {fields.categories.map((tag) => (
        <Item key={tag} kind="tag">
          <Hash aria-hidden />
          {tag}
        </Item>
      ))}
      {error !== null && (
        <span data-slot="quick-add-error" role="alert" className="min-w-0 truncate text-xs text-destructive">
          {error}
        </span>
      )}
    </div>
  );
}
