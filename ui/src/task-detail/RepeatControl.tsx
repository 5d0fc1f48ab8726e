// The repeat selector: the ready-made rules, the task's own rule when it is none of them, and
// "Custom…", which opens the repeat editor.
import { useState } from 'react';
import { Repeat, SlidersHorizontal } from 'lucide-react';
import type { Task } from '@/bridge/records';
import { Select, SelectContent, SelectItem, SelectSeparator, SelectTrigger, SelectValue } from '@/components/ui/select';
import { parseDue } from '@/lib/due-dates';
import { repeatAnchorOf } from '@/logic/repeat-rule';
import { describeRepeatRule, repeatPresetOf, repeatPresets } from '@/logic/repeat-text';
import { DetailRow } from './DetailRow';
import { RepeatEditor } from './RepeatEditor';
import { useTaskReset } from './shown-task';

export function RepeatControl({ task, disabled, onChange }: { task: Task; disabled: boolean; onChange(rule: string | null): void }) {
  const [editing, setEditing] = useState(false);
  useTaskReset(() => setEditing(false));
  const value = repeatPresetOf(task.rrule);
  const reference = (parseDue(task.due) ?? parseDue(task.start))?.date ?? null;
  return (
    <DetailRow icon={Repeat}>
      <Select
        value={value}
        disabled={disabled}
        onValueChange={(choice) => {
          if (choice === 'edit') setEditing(true);
          else if (choice !== 'custom') onChange(repeatPresets.find((p) => p.value === choice)?.rule ?? null);
        }}
      >
        <SelectTrigger size="sm" aria-label="Repeat" className="max-w-full border-none shadow-none">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {repeatPresets.map((preset) => (
            <SelectItem key={preset.value} value={preset.value}>
              {preset.label}
            </SelectItem>
          ))}
          {value === 'custom' && <SelectItem value="custom">{describeRepeatRule(task.rrule)}</SelectItem>}
          <SelectSeparator />
          <SelectItem value="edit">
            <SlidersHorizontal />
            {' Custom…'}
          </SelectItem>
        </SelectContent>
      </Select>
      <RepeatEditor
        open={editing}
        rule={task.rrule}
        reference={reference}
        anchor={repeatAnchorOf(task)}
        onClose={() => setEditing(false)}
        onSave={(rule) => {
          setEditing(false);
          onChange(rule);
        }}
      />
    </DetailRow>
  );
}
