// The pane's footer: when the task was created and last edited.
import type { Task } from '@/bridge/records';
import { fullDateText } from '@/lib/date-labels';

export function DetailFooter({ task }: { task: Task }) {
  const created = fullDateText(task.created);
  const edited = fullDateText(task.modified);
  if (created === null && edited === null) return null;
  const parts = [created && `Created ${created}`, edited && `Edited ${edited}`].filter(Boolean);
  return <p data-slot="detail-footer" className="mt-6 border-t pt-3 text-xs text-muted-foreground">{parts.join(' · ')}</p>;
}
