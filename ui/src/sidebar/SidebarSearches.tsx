// The sidebar's saved searches (only when there are some), with "Edit…" and "Remove".
import { useMemo } from 'react';
import { Search } from 'lucide-react';
import { ContextMenuItem, ContextMenuSeparator } from '@/components/ui/context-menu';
import type { SavedSearch } from '@/logic/views';
import { uiStore } from '@/store/ui-store';
import { SidebarEntry } from './SidebarEntry';
import { SidebarHeading } from './SidebarHeading';
import { useSearchCounts } from './use-sidebar-counts';

export function SidebarSearches({ view, searches }: { view: string; searches: readonly SavedSearch[] }) {
  const counts = useSearchCounts();
  // The same entries while the counts, the searches and the view stay (see SidebarViews).
  return useMemo(() => <SearchEntries view={view} searches={searches} counts={counts} />, [view, searches, counts]);
}

function SearchEntries({ view, searches, counts }: { view: string; searches: readonly SavedSearch[]; counts: Record<string, number> }) {
  if (searches.length === 0) return null;
  const store = uiStore.getState;
  return (
    <section aria-label="Saved searches">
      <SidebarHeading>Saved searches</SidebarHeading>
      <div className="flex flex-col gap-0.5">
        {searches.map((search) => (
          <SidebarEntry
            key={search.id}
            label={search.name}
            icon={<Search />}
            count={counts[search.id]}
            active={view === `search:${search.id}`}
            onSelect={() => store().setView(`search:${search.id}`)}
            menu={
              <>
                <ContextMenuItem onSelect={() => store().setSearchDialog({ mode: 'edit', search })}>Edit…</ContextMenuItem>
                <ContextMenuSeparator />
                <ContextMenuItem onSelect={() => store().deleteSavedSearch(search.id)}>Remove</ContextMenuItem>
              </>
            }
          />
        ))}
      </div>
    </section>
  );
}
