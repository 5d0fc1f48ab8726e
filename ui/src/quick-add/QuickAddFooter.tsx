// The quick-add window's footer: the target list's colour and the list selector (or the sign-in
// hint when there is no list to add to), and the key hints.
import { ChevronDown } from 'lucide-react';
import type { TaskList } from '@/bridge/records';
import { Kbd } from '@/components/ui/kbd';
import { cn } from '@/lib/cn';
import { ListDot } from '@/sidebar/ListDot';

function Hint({ keys, text, wideOnly }: { keys: string; text: string; wideOnly?: boolean }) {
  return (
    <span data-hint={keys} className={cn('items-center gap-1', wideOnly ? 'hidden min-[520px]:inline-flex' : 'inline-flex')}>
      <Kbd>{keys}</Kbd>
      {text}
    </span>
  );
}

export interface QuickAddFooterProps {
  lists: readonly TaskList[];
  target: TaskList | null;
  /** The typed "@" name designates a list: the selector shows it and cannot change. */
  locked: boolean;
  onSelect(id: string): void;
}

export function QuickAddFooter({ lists, target, locked, onSelect }: QuickAddFooterProps) {
  return (
    <div data-slot="quick-add-footer" className="mt-auto flex items-center gap-2 text-xs text-muted-foreground">
      {lists.length > 0 ? (
        <span className={cn('flex min-w-0 items-center gap-1.5', locked && 'opacity-50')}>
          <ListDot color={target?.color ?? null} />
          {/* Drawn by the page, not the engine's toolkit: a native selector takes the desktop's
              light colours and showed the dark theme's light text on white. */}
          <span className="relative flex items-center">
            <select
              aria-label="List"
              value={target?.id ?? ''}
              disabled={locked}
              className="max-w-48 appearance-none truncate rounded-sm border bg-secondary py-0.5 pr-5 pl-1.5 text-xs text-secondary-foreground outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed"
              onChange={(e) => onSelect(e.target.value)}
            >
              {lists.map((list) => (
                <option key={list.id} value={list.id} className="bg-popover text-popover-foreground">
                  {list.name}
                </option>
              ))}
            </select>
            <ChevronDown aria-hidden className="pointer-events-none absolute right-1 size-3 text-secondary-foreground" />
          </span>
        </span>
      ) : (
        <span data-slot="quick-add-sign-in">Sign in to Quorvel first</span>
      )}
      <span className="ml-auto flex shrink-0 items-center gap-3">
        <Hint keys="Enter" text=" add" wideOnly />
        <Hint keys="Shift Enter" text=" add another" wideOnly />
        <Hint keys="Esc" text=" close" />
      </span>
    </div>
  );
}
