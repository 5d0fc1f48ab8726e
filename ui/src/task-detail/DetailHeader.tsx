// The pane's header: back (narrow), the list selector, the unsent-changes mark, the "More" menu
// and close (wide).
import { ArrowLeft, CloudUpload, X } from 'lucide-react';
import type { Task } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { uiStore } from '@/store/ui-store';
import { ListSelect } from './ListSelect';
import { MoreMenu } from './MoreMenu';

export function DetailHeader({ task, narrow }: { task: Task; narrow: boolean }) {
  const close = () => uiStore.getState().select(null);
  return (
    <div className="flex items-center gap-1 border-b px-2 py-2">
      {narrow && (
        <Button variant="ghost" size="icon-sm" aria-label="Back" onClick={close}>
          <ArrowLeft />
        </Button>
      )}
      <ListSelect task={task} />
      <div className="flex-1" />
      {task.pending && (
        <Tooltip>
          <TooltipTrigger asChild>
            <span data-slot="pending-mark" className="grid size-8 place-items-center text-muted-foreground">
              <CloudUpload className="size-4" aria-label="Waiting to sync" />
            </span>
          </TooltipTrigger>
          <TooltipContent>Waiting to sync</TooltipContent>
        </Tooltip>
      )}
      <MoreMenu task={task} />
      {!narrow && (
        <Button variant="ghost" size="icon-sm" aria-label="Close details" onClick={close}>
          <X />
        </Button>
      )}
    </div>
  );
}
