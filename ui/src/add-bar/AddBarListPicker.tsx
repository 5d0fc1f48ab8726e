// The add bar's list choice outside list views: the target's colour and name, opening the
// writable lists under "Add new tasks to".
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
}

export function AddBarListPicker({ target, lists, onPick }: AddBarListPickerProps) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="sm" className="h-7 max-w-40 shrink-0 gap-1.5 px-2 text-xs text-muted-foreground" data-slot="add-bar-list">
          <ListDot color={target.color} />
          <span className="truncate">{target.name}</span>
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-52" onCloseAutoFocus={(e) => e.preventDefault()}>
        <DropdownMenuLabel>Add new tasks to</DropdownMenuLabel>
        <DropdownMenuRadioGroup value={target.id} onValueChange={onPick}>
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
