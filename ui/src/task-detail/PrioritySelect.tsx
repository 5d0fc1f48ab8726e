// The priority selector: valued by the task's level, so priority 3 shows "High priority".
import { Flag } from 'lucide-react';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/components/ui/select';
import { PriorityFlag } from '@/components/priority-flag';
import { priorityLevel, priorityLevels } from '@/lib/priority';
import { DetailRow } from './DetailRow';

export function PrioritySelect({ priority, disabled, onChange }: { priority: number; disabled: boolean; onChange(value: number): void }) {
  const level = priorityLevels.find((l) => l.level === priorityLevel(priority))!;
  return (
    <DetailRow icon={Flag}>
      <Select value={String(level.value)} disabled={disabled} onValueChange={(value) => onChange(Number(value))}>
        <SelectTrigger size="sm" aria-label="Priority" className="border-none shadow-none">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {priorityLevels.map((l) => (
            <SelectItem key={l.level} value={String(l.value)}>
              <PriorityFlag priority={l.value} />
              {l.level === 'none' ? 'No priority' : `${l.label} priority`}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </DetailRow>
  );
}
