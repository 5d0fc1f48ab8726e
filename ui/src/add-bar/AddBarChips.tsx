// What the add bar's parse found besides the summary: list, start, due, priority, repeat, tags.
import { Badge } from '@/components/ui/badge';
import { dueLabel } from '@/lib/date-labels';
import { parseDue } from '@/lib/due-dates';
import { priorityLevel, priorityLevels } from '@/lib/priority';
import type { QuickAddFields } from '@/logic/quick-add';
import { repeatLabel } from '@/logic/repeat-text';
import type { Target } from './add-bar-rules';

export function AddBarChips({ fields, target, now }: { fields: QuickAddFields; target: Target; now: Date }) {
  const start = parseDue(fields.start);
  const due = parseDue(fields.due);
  const level = fields.priority === null ? null : priorityLevels.find((l) => l.level === priorityLevel(fields.priority));
  const repeat = repeatLabel(fields.rrule);
  return (
    <div data-slot="add-bar-chips" className="flex flex-wrap gap-1 px-1 pt-1.5">
      {fields.list !== null &&
        (target.unmatched !== null ? (
          <Badge variant="destructive" data-chip="list">{`No list “${target.unmatched}”`}</Badge>
        ) : (
          <Badge variant="secondary" data-chip="list">{target.list?.name}</Badge>
        ))}
      {start && <Badge variant="secondary" data-chip="start">{`Starts ${dueLabel(start, now)}`}</Badge>}
      {due && <Badge variant="secondary" data-chip="due">{dueLabel(due, now)}</Badge>}
      {level && level.level !== 'none' && <Badge variant="secondary" data-chip="priority">{level.label}</Badge>}
      {repeat && <Badge variant="secondary" data-chip="repeat">{repeat}</Badge>}
      {fields.categories.map((tag) => (
        <Badge key={tag} variant="secondary" data-chip="tag">{`#${tag}`}</Badge>
      ))}
    </div>
  );
}
