// The repeat selector: the ready-made rules, the task's own rule when it is none of them, and
// "Custom…", which opens the repeat editor.
import { useState } from 'react';
import { Repeat, SlidersHorizontal } from 'lucide-react';
import type { Task } from '@/bridge/records';
import { SelectItem, SelectSeparator } from '@/components/ui/select';
import { parseDue } from '@/lib/due-dates';
import { repeatAnchorOf } from '@/logic/repeat-rule';
import { describeRepeatRule, repeatPresetOf, repeatPresets } from '@/logic/repeat-text';
import { DetailRow } from './DetailRow';
import { DetailSelect } from './DetailSelect';
import { RepeatEditor } from './RepeatEditor';
import { useTaskReset } from './shown-task';

export function RepeatControl({ task, disabled, onChange }: { task: Task; disabled: boolean; onChange(rule: string | null): void }) {
  const [editing, setEditing] = useState(false);
  useTaskReset(() => setEditing(false));
  const value = repeatPresetOf(task.rrule);
  const reference = (parseDue(task.due) ?? parseDue(task.start))?.date ?? null;
  return (
    <DetailRow icon={Repeat}>
      <DetailSelect
        label="Repeat"
        value={value}
        shown={value === 'custom' ? describeRepeatRule(task.rrule) : repeatPresets.find((p) => p.value === value)?.label}
        disabled={disabled}
        className="max-w-full"
        onValueChange={(choice) => {
          if (choice === 'edit') setEditing(true);
          else if (choice !== 'custom') onChange(repeatPresets.find((p) => p.value === choice)?.rule ?? null);
        }}
        choices={() => (
          <>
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
          </>
        )}
      />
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
