// The status selector; a repeating task's "Done" and "Cancelled" say what they do to the series.
import { CircleDot } from 'lucide-react';
import type { Task, TaskStatus } from '@/bridge/records';
import { SelectItem } from '@/components/ui/select';
import { type StatusOption, statusOptions } from '@/components/status-options';
import { DetailRow } from './DetailRow';
import { DetailSelect } from './DetailSelect';

export function StatusSelect({ task, disabled, onChange }: { task: Task; disabled: boolean; onChange(status: TaskStatus): void }) {
  const content = ({ label, icon: Icon, repeatNote }: StatusOption) => (
    <>
      <Icon />
      {label}
      {task.rrule && repeatNote && <span className="text-muted-foreground">{repeatNote}</span>}
    </>
  );
  const chosen = statusOptions.find((o) => o.value === task.status);
  return (
    <DetailRow icon={CircleDot}>
      <DetailSelect
        label="Status"
        value={task.status}
        shown={chosen && content(chosen)}
        disabled={disabled}
        onValueChange={(value) => onChange(value as TaskStatus)}
        choices={() =>
          statusOptions.map((option) => (
            <SelectItem key={option.value} value={option.value}>
              {content(option)}
            </SelectItem>
          ))
        }
      />
    </DetailRow>
  );
}
