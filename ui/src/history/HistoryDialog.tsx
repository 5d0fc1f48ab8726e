// The history dialog: the kept versions of one task, newest first, and restoring one of them.
// Open while the store's `historyFor` names an existing task (see `openHistory`).
import { useEffect, useState } from 'react';
import { History } from 'lucide-react';
import { backendApi } from '@/bridge/backend-api';
import type { HistoryEntry, Task } from '@/bridge/records';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { differingFields, restorePatch } from '@/logic/compared-fields';
import { titleOf } from '@/logic/task-title';
import { versionTimeLabel } from '@/logic/version-time';
import { sonnerToasts } from '@/store/toasts';
import { uiStore, useUi } from '@/store/ui-store';
import { HistoryVersion } from './HistoryVersion';
import { closeHistory } from './open-history';

async function restore(current: Task, entry: HistoryEntry): Promise<void> {
  const patch = restorePatch(current, entry.task);
  const undo = restorePatch(entry.task, current);
  closeHistory();
  if (!patch) return;
  const store = uiStore.getState();
  if (!(await store.updateTask(current.id, patch))) return;
  sonnerToasts.show('success', 'Version restored', {
    description: `${titleOf(entry.task)} · as of ${versionTimeLabel(entry.at, new Date())}`,
    action: undo ? { label: 'Undo', onClick: () => void uiStore.getState().updateTask(current.id, undo) } : undefined,
  });
}

function HistoryBody({ task }: { task: Task }) {
  const [entries, setEntries] = useState<HistoryEntry[] | null>(null);
  const [opened, setOpened] = useState<number | null>(null);
  const tasks = useUi((s) => s.tasks);
  const readOnly = useUi((s) => s.lists.find((l) => l.id === task.listId)?.readOnly ?? false);

  useEffect(() => {
    let live = true;
    backendApi.taskHistory(task.id).then(
      (list) => live && setEntries(list),
      () => live && setEntries([]),
    );
    return () => {
      live = false;
    };
  }, [task]);

  const ctx = { now: new Date(), tasks };
  const current = entries?.findIndex((e) => differingFields(e.task, task).length === 0) ?? -1;
  return (
    <DialogContent data-slot="history-dialog" className="sm:max-w-lg">
      <DialogHeader>
        <DialogTitle className="flex items-center gap-2">
          <History className="size-5" aria-hidden />
          {' History'}
        </DialogTitle>
        <DialogDescription>{`“${titleOf(task)}” as it was changed on this and other devices.`}</DialogDescription>
      </DialogHeader>
      {entries === null ? (
        <p className="text-sm text-muted-foreground">Loading…</p>
      ) : entries.length === 0 ? (
        <p className="text-sm text-muted-foreground">No earlier versions yet. Changes from now on are kept here.</p>
      ) : (
        // Padded inside its edge as far as a focus ring reaches out, which the scrolling would clip.
        <ol className="-m-1.5 grid max-h-[60vh] gap-2 overflow-y-auto p-1.5">
          {entries.map((entry, i) => (
            <HistoryVersion
              key={`${i}-${entry.at}`}
              entry={entry}
              older={entries[i + 1]?.task ?? null}
              current={task}
              isCurrent={i === current}
              open={opened === i}
              readOnly={readOnly}
              ctx={ctx}
              onToggle={() => setOpened((o) => (o === i ? null : i))}
              onRestore={() => void restore(task, entry)}
            />
          ))}
        </ol>
      )}
    </DialogContent>
  );
}

export function HistoryDialog() {
  const task = useUi((s) => (s.historyFor === null ? undefined : s.tasks[s.historyFor]));
  return (
    <Dialog open={task !== undefined} onOpenChange={(next) => !next && closeHistory()}>
      {task && <HistoryBody key={task.id} task={task} />}
    </Dialog>
  );
}
