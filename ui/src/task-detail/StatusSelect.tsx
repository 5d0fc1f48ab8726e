// The status selector; a repeating task's "Done" and "Cancelled" say what they do to the series.
import { CircleDot } from 'lucide-react';
import type { Task, TaskStatus } from '@/bridge/records';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/components/ui/select';
import { statusOptions } from '@/components/status-options';
import { DetailRow } from './DetailRow';

export function StatusSelect({ task, disabled, onChange }: { task: Task; disabled: boolean; onChange(status: TaskStatus): void }) {
  return (
    <DetailRow icon={CircleDot}>
      <Select value={task.status} disabled={disabled} onValueChange={(value) => onChange(value as TaskStatus)}>
        <SelectTrigger size="sm" aria-label="Status" className="border-none shadow-none">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {statusOptions.map(({ value, label, icon: Icon, repeatNote }) => (
            <SelectItem key={value} value={value}>
              <Icon />
              {label}
              {task.rrule && repeatNote && <span className="text-muted-foreground">{repeatNote}</span>}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </DetailRow>
  );
}
