// A conflict where one device deleted the task and the other changed it: delete or keep.
import { Trash2 } from 'lucide-react';
import type { ConflictView, Resolution } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { DialogFooter } from '@/components/ui/dialog';

export interface ConflictAnswerProps {
  conflict: ConflictView;
  busy: boolean;
  answer(resolution: Resolution): void;
  later(): void;
}

export function DeletedConflictBody({ conflict, busy, answer, later }: ConflictAnswerProps) {
  const deletedHere = conflict.mine === null;
  return (
    <>
      <p className="text-sm">
        {deletedHere
          ? 'You deleted this task on this device, but it was changed on another device in the meantime.'
          : 'You changed this task on this device, but another device deleted it in the meantime.'}
      </p>
      <DialogFooter>
        <Button variant="ghost" disabled={busy} onClick={later}>
          Decide later
        </Button>
        {deletedHere ? (
          <>
            <Button variant="outline" disabled={busy} onClick={() => answer({ keep: 'mine' })}>
              <Trash2 aria-hidden />
              {' Delete it'}
            </Button>
            <Button disabled={busy} onClick={() => answer({ keep: 'theirs' })}>
              Keep the changed task
            </Button>
          </>
        ) : (
          <>
            <Button variant="outline" disabled={busy} onClick={() => answer({ keep: 'theirs' })}>
              Let it go
            </Button>
            <Button disabled={busy} onClick={() => answer({ keep: 'mine' })}>
              Restore my version
            </Button>
          </>
        )}
      </DialogFooter>
    </>
  );
}
