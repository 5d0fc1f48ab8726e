// "More options" of the header, by view kind: a list (rename, delete), a saved search (edit, remove)
// or a tag (rename, remove from all tasks).
import { useState } from 'react';
import { Ellipsis } from 'lucide-react';
import type { TaskList } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger } from '@/components/ui/dropdown-menu';
import type { SavedSearch } from '@/logic/views';
import { uiStore } from '@/store/ui-store';
import { DeleteListDialog } from './DeleteListDialog';

export type MoreOptionsTarget =
  | { kind: 'list'; list: TaskList }
  | { kind: 'search'; search: SavedSearch }
  | { kind: 'tag'; tag: string };

export function MoreOptionsMenu({ target }: { target: MoreOptionsTarget }) {
  const [deleting, setDeleting] = useState<TaskList | null>(null);
  const store = uiStore.getState;
  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="ghost" size="icon-sm" aria-label="More options">
            <Ellipsis />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          {target.kind === 'list' && (
            <>
              <DropdownMenuItem disabled={target.list.readOnly} onSelect={() => store().setListDialog({ mode: 'edit', list: target.list })}>
                Rename list…
              </DropdownMenuItem>
              <DropdownMenuSeparator />
              <DropdownMenuItem variant="destructive" disabled={target.list.readOnly} onSelect={() => setDeleting(target.list)}>
                Delete list…
              </DropdownMenuItem>
            </>
          )}
          {target.kind === 'search' && (
            <>
              <DropdownMenuItem onSelect={() => store().setSearchDialog({ mode: 'edit', search: target.search })}>Edit search…</DropdownMenuItem>
              <DropdownMenuItem onSelect={() => store().deleteSavedSearch(target.search.id)}>Remove from sidebar</DropdownMenuItem>
            </>
          )}
          {target.kind === 'tag' && (
            <>
              <DropdownMenuItem onSelect={() => store().setTagDialog(target.tag)}>Rename tag…</DropdownMenuItem>
              <DropdownMenuItem onSelect={() => void store().removeTag(target.tag)}>Remove tag from all tasks</DropdownMenuItem>
            </>
          )}
        </DropdownMenuContent>
      </DropdownMenu>
      <DeleteListDialog list={deleting} onClose={() => setDeleting(null)} />
    </>
  );
}
