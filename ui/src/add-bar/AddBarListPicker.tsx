// The add bar's list choice outside list views: the target's colour and name, opening the
// writable lists under "Add new tasks to". Closed, the menu gives the focus back to its button; a
// list picked gives it to the add bar's field.
import { useRef } from 'react';
import type { TaskList } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
} from '@/components/ui/dropdown-menu';
import { ListDot } from '@/sidebar/ListDot';

export interface AddBarListPickerProps {
  target: TaskList;
  lists: readonly TaskList[];
  onPick(id: string): void;
  /** Focuses the add bar's field. */
  focusField(): void;
}

export function AddBarListPicker({ target, lists, onPick, focusField }: AddBarListPickerProps) {
  const picked = useRef(false);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="sm" className="h-7 max-w-40 shrink-0 gap-1.5 px-2 text-xs text-muted-foreground" data-slot="add-bar-list">
          <ListDot color={target.color} />
          <span className="truncate">{target.name}</span>
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-52" onCloseAutoFocus={(e) => {
          if (!picked.current) return;
          picked.current = false;
          e.preventDefault();
          focusField();
        }}
      >
        <DropdownMenuLabel>Add new tasks to</DropdownMenuLabel>
        <DropdownMenuRadioGroup
          value={target.id}
          onValueChange={(id) => {
            picked.current = true;
            onPick(id);
          }}
        >
          {lists
            .filter((l) => !l.readOnly)
            .map((l) => (
              <DropdownMenuRadioItem key={l.id} value={l.id} className="gap-2">
                <ListDot color={l.color} />
                {l.name}
              </DropdownMenuRadioItem>
            ))}
        </DropdownMenuRadioGroup>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
