// The bar over the task views while tasks were changed on this device and another one (or deleted on one of them).
import { TriangleAlert } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { titleOf } from '@/logic/task-title';
import { uiStore, useUi } from '@/store/ui-store';

export function ConflictBanner() {
  const conflicts = useUi((s) => s.conflicts);
  const first = conflicts[0];
  if (!first) return null;
  const title = titleOf(first.mine, first.theirs);
  const text =
    conflicts.length !== 1
      ? `${conflicts.length} tasks were changed on this device and another one.`
      : !first.theirs
        ? `“${title}” was changed on this device and deleted on another one.`
        : !first.mine
          ? `“${title}” was deleted on this device and changed on another one.`
          : `“${title}” was changed on this device and another one.`;
  return (
    <div data-frame="conflict-banner" role="status" className="rounded-lg border bg-background bg-linear-to-r from-amber-500/10 to-amber-500/10 px-4 py-2 text-sm shadow-lg flex items-center gap-3">
      <TriangleAlert className="size-4 shrink-0 text-amber-500" aria-hidden />
      <p className="min-w-0 flex-1">{text}</p>
      <Button variant="outline" size="sm" onClick={() => uiStore.getState().setConflictsOpen(true)}>
        Choose versions
      </Button>
    </div>
  );
}
