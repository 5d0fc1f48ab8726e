// The priority selector: valued by the task's level, so priority 3 shows "High priority".
import { Flag } from 'lucide-react';
import { SelectItem } from '@/components/ui/select';
import { PriorityFlag } from '@/components/priority-flag';
import { priorityLevel, priorityLevels } from '@/lib/priority';
import { DetailRow } from './DetailRow';
import { DetailSelect } from './DetailSelect';

type PriorityLevel = (typeof priorityLevels)[number];

function content(l: PriorityLevel) {
  return (
    <>
      <PriorityFlag priority={l.value} />
      {l.level === 'none' ? 'No priority' : `${l.label} priority`}
    </>
  );
}

export function PrioritySelect({ priority, disabled, onChange }: { priority: number; disabled: boolean; onChange(value: number): void }) {
  const level = priorityLevels.find((l) => l.level === priorityLevel(priority))!;
  return (
    <DetailRow icon={Flag}>
      <DetailSelect
        label="Priority"
        value={String(level.value)}
        shown={content(level)}
        disabled={disabled}
        onValueChange={(value) => onChange(Number(value))}
        choices={() =>
          priorityLevels.map((l) => (
            <SelectItem key={l.level} value={String(l.value)}>
              {content(l)}
            </SelectItem>
          ))
        }
      />
    </DetailRow>
  );
}
