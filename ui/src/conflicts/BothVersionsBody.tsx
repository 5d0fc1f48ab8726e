// A conflict where both versions exist: one row per differing field, each set to a side, and the
// answer that keeps this device's version, the other one, or the picked mix. The starting sides
// come from the task's history (see `initialPicks`), so the answer waits until it has been read;
// a row the user chose meanwhile keeps that choice.
import { useEffect, useState } from 'react';
import { backendApi } from '@/bridge/backend-api';
import type { HistoryEntry, Task } from '@/bridge/records';
import { useNarrowWindow } from '@/app/use-narrow-window';
import { Button } from '@/components/ui/button';
import { DialogFooter } from '@/components/ui/dialog';
import { differingFields } from '@/logic/compared-fields';
import { answerLabel, initialPicks, resolutionFor, type Picks, type Side } from '@/logic/conflict-choice';
import { useUi } from '@/store/ui-store';
import type { ConflictAnswerProps } from './DeletedConflictBody';
import { FieldChoiceRow } from './FieldChoiceRow';

export function BothVersionsBody({ id, mine, theirs, busy, answer, later }: Omit<ConflictAnswerProps, 'conflict'> & { id: string; mine: Task; theirs: Task }) {
  const versions = { mine, theirs };
  const [picks, setPicks] = useState<Picks>({});
  const [started, setStarted] = useState(false);
  useEffect(() => {
    let live = true;
    const start = (history: HistoryEntry[]) => {
      if (!live) return;
      setPicks((chosen) => ({ ...initialPicks({ mine, theirs }, history), ...chosen }));
      setStarted(true);
    };
    backendApi.taskHistory(id).then(start, () => start([]));
    return () => {
      live = false;
    };
  }, [id, mine, theirs]);
  const narrow = useNarrowWindow();
  const tasks = useUi((s) => s.tasks);
  const ctx = { now: new Date(), tasks };
  const rows = differingFields(mine, theirs);
  const all = (side: Side) => setPicks(Object.fromEntries(rows.map((f) => [f.key, side])) as Picks);

  return (
    <>
      {rows.length > 0 && (
        // Padded inside its edge as far as a focus ring reaches out, which the scrolling would clip.
        <div className="-m-1.5 grid max-h-[50vh] gap-3 overflow-y-auto p-1.5">
          {!narrow && (
            <div className="grid grid-cols-2 gap-2">
              <Button variant="ghost" size="sm" disabled={busy} onClick={() => all('mine')}>
                This device · all
              </Button>
              <Button variant="ghost" size="sm" disabled={busy} onClick={() => all('theirs')}>
                Other device · all
              </Button>
            </div>
          )}
          {rows.map((field) => (
            <FieldChoiceRow
              key={field.key}
              label={field.label}
              mine={field.shown(mine, ctx)}
              theirs={field.shown(theirs, ctx)}
              notes={field.key === 'description'}
              narrow={narrow}
              pick={picks[field.key]}
              disabled={busy}
              onPick={(side) => setPicks((p) => ({ ...p, [field.key]: side }))}
            />
          ))}
        </div>
      )}
      <DialogFooter>
        <Button variant="ghost" disabled={busy} onClick={later}>
          Decide later
        </Button>
        <Button disabled={busy || !started} onClick={() => answer(resolutionFor(versions, picks))}>
          {started ? answerLabel(versions, picks) : answerLabel(versions, initialPicks(versions))}
        </Button>
      </DialogFooter>
    </>
  );
}
