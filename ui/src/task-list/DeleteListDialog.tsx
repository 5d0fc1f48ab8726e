// The confirmation before a list and all of its tasks are deleted from the server.
import type { TaskList } from '@/bridge/records';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '@/components/ui/alert-dialog';
import { buttonVariants } from '@/components/ui/button';
import { uiStore } from '@/store/ui-store';

export interface DeleteListDialogProps {
  list: TaskList | null;
  onClose(): void;
}

export function DeleteListDialog({ list, onClose }: DeleteListDialogProps) {
  return (
    <AlertDialog open={list !== null} onOpenChange={(open) => !open && onClose()}>
      {list && (
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>{`Delete “${list.name}”?`}</AlertDialogTitle>
            <AlertDialogDescription>The list and all of its tasks are deleted from the server. This cannot be undone.</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction className={buttonVariants({ variant: 'destructive' })} onClick={() => void uiStore.getState().deleteList(list.id)}>
              Delete list
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      )}
    </AlertDialog>
  );
}
