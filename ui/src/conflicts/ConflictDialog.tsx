// The conflict dialog: always the store's first conflict; settling it brings the next one in with
// fresh choices. Open while `conflictsOpen` is set and a conflict exists.
import { useState } from 'react';
import { TriangleAlert } from 'lucide-react';
import type { ConflictView, Resolution } from '@/bridge/records';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { uiStore, useUi } from '@/store/ui-store';
import { BothVersionsBody } from './BothVersionsBody';
import { ConflictTaskLine } from './ConflictTaskLine';
import { DeletedConflictBody } from './DeletedConflictBody';

function close(): void {
  uiStore.getState().setConflictsOpen(false);
}

function ConflictBody({ conflict }: { conflict: ConflictView }) {
  const [busy, setBusy] = useState(false);
  const answer = (resolution: Resolution) => {
    setBusy(true);
    void uiStore
      .getState()
      .resolveConflict(conflict.id, resolution)
      .finally(() => setBusy(false));
  };
  const props = { busy, answer, later: close };
  return (
    <div className="grid gap-4">
      <ConflictTaskLine conflict={conflict} />
      {conflict.mine && conflict.theirs ? (
        <BothVersionsBody id={conflict.id} mine={conflict.mine} theirs={conflict.theirs} {...props} />
      ) : (
        <DeletedConflictBody conflict={conflict} {...props} />
      )}
    </div>
  );
}

export function ConflictDialog() {
  const conflicts = useUi((s) => s.conflicts);
  const wanted = useUi((s) => s.conflictsOpen);
  const first = conflicts[0];
  const open = wanted && first !== undefined;
  const both = first?.mine && first.theirs;
  const count = conflicts.length > 1 ? `${conflicts.length} tasks to look at. ` : '';
  return (
    <Dialog open={open} onOpenChange={(next) => !next && close()}>
      {open && (
        <DialogContent data-slot="conflict-dialog" className="sm:max-w-xl">
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <TriangleAlert className="size-5 text-amber-500" aria-hidden />
              Changed on two devices
            </DialogTitle>
            <DialogDescription>
              {count}
              {both ? 'Pick which version of each change to keep.' : 'One device deleted this task while the other changed it.'}
            </DialogDescription>
          </DialogHeader>
          <ConflictBody key={`${first.id}@${first.at}`} conflict={first} />
        </DialogContent>
      )}
    </Dialog>
  );
}
