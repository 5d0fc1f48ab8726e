// A selector of the detail pane whose choices are drawn only while it is open: a closed select
// otherwise draws them off the page (to read the chosen one's text), again for every task shown and
// several times over as it mounts. The trigger shows `shown`, the chosen choice's own content. It
// closes when the pane goes to another task.
import { useState, type ReactNode } from 'react';
import { Select, SelectContent, SelectTrigger, SelectValue } from '@/components/ui/select';
import { cn } from '@/lib/cn';
import { useTaskReset } from './shown-task';

export interface DetailSelectProps {
  label: string;
  value: string;
  /** What the chosen choice shows. */
  shown: ReactNode;
  disabled: boolean;
  className?: string;
  onValueChange(value: string): void;
  /** The choices (select items). */
  choices(): ReactNode;
}

export function DetailSelect({ label, value, shown, disabled, className, onValueChange, choices }: DetailSelectProps) {
  const [open, setOpen] = useState(false);
  useTaskReset(() => setOpen(false));
  return (
    <Select value={value} open={open} onOpenChange={setOpen} disabled={disabled} onValueChange={onValueChange}>
      <SelectTrigger size="sm" aria-label={label} className={cn('border-none shadow-none', className)}>
        <SelectValue>{shown}</SelectValue>
      </SelectTrigger>
      {open && <SelectContent>{choices()}</SelectContent>}
    </Select>
  );
}
