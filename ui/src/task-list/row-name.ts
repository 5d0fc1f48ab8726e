// The name a task row gives a screen reader: its title, its states, then its details and priority
// in words, each after a comma, as one reads the row aloud ("Plan the trip, subtasks shown, 0 of
// 1 done"). Built as text rather than read from the row's elements: a name made of a flex row's
// items gets a space before each part, and "0/1" reads as a fraction.
import type { PriorityLevel } from '@/lib/priority';
import type { RowDetail } from './row-details';

export interface RowNameInput {
  title: string;
  completed: boolean;
  cancelled: boolean;
  /** Whether the row shows a toggle for its subtasks, and whether they are folded away. */
  parent: boolean;
  collapsed: boolean;
  details: readonly RowDetail[];
  priority: PriorityLevel;
}

function spokenDetail(item: RowDetail): string | null {
  switch (item.kind) {
    case 'list':
      return item.name;
    case 'conflict':
      return 'Changed on two devices';
    case 'reminders':
      return 'Has reminders';
    case 'repeats':
      return 'Repeats';
    case 'children':
      return `${item.done} of ${item.count} done`;
    case 'notes':
      return 'Has notes';
    case 'pending':
      return 'Waiting to sync';
    case 'status':
      // A cancelled task says so among its states already.
      return item.text === 'Cancelled' ? null : item.text;
    default:
      return item.text;
  }
}

export function rowName({ title, completed, cancelled, parent, collapsed, details, priority }: RowNameInput): string {
  const parts = [title];
  if (completed) parts.push(cancelled ? 'cancelled' : 'done');
  if (parent) parts.push(collapsed ? 'subtasks hidden' : 'subtasks shown');
  for (const item of details) {
    const text = spokenDetail(item);
    if (text !== null) parts.push(text);
  }
  if (priority !== 'none') parts.push(`${priority} priority`);
  return parts.join(', ');
}
