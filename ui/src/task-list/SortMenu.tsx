// The sort menu of the header: "Sort by" with the sort modes as a radio group ("Manual" only in list views).
import { ArrowDownUp } from 'lucide-react';
import { Button } from '@/components/ui/button';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
} from '@/components/ui/dropdown-menu';
import { type SortMode, sortModes } from '@/logic/sorting';
import type { ViewId } from '@/logic/views';
import { uiStore } from '@/store/ui-store';

export function SortMenu({ view, mode, listView }: { view: ViewId; mode: SortMode; listView: boolean }) {
  const highlighted = mode !== 'smart';
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant={highlighted ? 'secondary' : 'ghost'} size="icon-sm" aria-label="Sort" data-highlighted={highlighted || undefined}>
          <ArrowDownUp className={highlighted ? 'text-primary' : undefined} />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-56">
        <DropdownMenuLabel>Sort by</DropdownMenuLabel>
        <DropdownMenuRadioGroup value={mode} onValueChange={(value) => uiStore.getState().setSort(view, value as SortMode)}>
          {sortModes
            .filter((m) => listView || !m.listViewsOnly)
            .map((m) => (
              <DropdownMenuRadioItem key={m.value} value={m.value}>
                {m.label}
              </DropdownMenuRadioItem>
            ))}
        </DropdownMenuRadioGroup>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
