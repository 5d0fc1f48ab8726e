// What takes the place of the rows when a view has none.
import { Plus } from 'lucide-react';
import { windowAction } from '@/actions/page-actions';
import { Button } from '@/components/ui/button';
import { useCoarsePointer } from '@/lib/use-media-query';
import type { ViewId } from '@/logic/views';
import { emptyStateText } from './empty-state-text';

const newTask = windowAction('new-task');

export function EmptyState({ view, searching }: { view: ViewId; searching: boolean }) {
  const coarse = useCoarsePointer();
  const { title, body } = emptyStateText(view, searching, coarse);
  return (
    <div data-slot="empty-state" className="flex flex-col items-center justify-center gap-2 px-6 py-16 text-center">
      <p className="text-base font-medium">{title}</p>
      <p className="text-sm text-muted-foreground">{body}</p>
      {!searching && (
        <Button variant="outline" size="sm" className="mt-2" onClick={() => newTask.run()}>
          <Plus />
          {newTask.label}
        </Button>
      )}
    </div>
  );
}
