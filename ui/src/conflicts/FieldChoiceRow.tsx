// One differing field of a conflict: its label and the two values, the chosen one marked. Each
// choice is named by its side and field as well as its value ("Title on this device: …").
import { Check } from 'lucide-react';
import { cn } from '@/lib/cn';
import type { Side } from '@/logic/conflict-choice';

export interface FieldChoiceRowProps {
  label: string;
  mine: string;
  theirs: string;
  notes: boolean;
  narrow: boolean;
  pick: Side | undefined;
  disabled: boolean;
  onPick(side: Side): void;
}

interface ChoiceProps {
  name: string;
  text: string;
  caption: string | null;
  chosen: boolean;
  notes: boolean;
  disabled: boolean;
  onClick(): void;
}

function Choice({ name, text, caption, chosen, notes, disabled, onClick }: ChoiceProps) {
  return (
    <button
      type="button"
      aria-label={name}
      aria-pressed={chosen}
      disabled={disabled}
      onClick={onClick}
      className={cn(
        'relative grid min-w-0 gap-0.5 rounded-md border p-2 text-left text-sm transition-colors hover:bg-accent disabled:opacity-60',
        chosen && 'border-primary bg-primary/5 ring-1 ring-primary',
      )}
    >
      {caption && <span className="text-xs text-muted-foreground">{caption}</span>}
      <span className={cn('min-w-0 break-words', notes && 'line-clamp-4 whitespace-pre-line')}>{text}</span>
      {chosen && <Check className="absolute top-1.5 right-1.5 size-3.5 text-primary" aria-hidden />}
    </button>
  );
}

export function FieldChoiceRow({ label, mine, theirs, notes, narrow, pick, disabled, onPick }: FieldChoiceRowProps) {
  return (
    <div data-slot="conflict-row" data-field={label} className="grid gap-1">
      <span className="text-xs font-medium text-muted-foreground">{label}</span>
      <div className="grid grid-cols-2 gap-2">
        <Choice name={`${label} on this device: ${mine}`} text={mine} caption={narrow ? 'This device' : null} chosen={pick === 'mine'} notes={notes} disabled={disabled} onClick={() => onPick('mine')} />
        <Choice name={`${label} on the other device: ${theirs}`} text={theirs} caption={narrow ? 'Other device' : null} chosen={pick === 'theirs'} notes={notes} disabled={disabled} onClick={() => onPick('theirs')} />
      </div>
    </div>
  );
}
