// The sidebar's task lists: "New list", each list with its dot, count and shortcut, "Rename…".
import { useMemo } from 'react';
import { Plus } from 'lucide-react';
import { placeKeys, windowAction } from '@/actions/page-actions';
import type { TaskList } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { ContextMenuItem } from '@/components/ui/context-menu';
import { builtInViews } from '@/logic/views';
import { uiStore } from '@/store/ui-store';
import { ListDot } from './ListDot';
import { SidebarEntry } from './SidebarEntry';
import { SidebarHeading } from './SidebarHeading';
import { useListCounts } from './use-sidebar-counts';

const newList = windowAction('new-list');

export function SidebarLists({ view, lists }: { view: string; lists: readonly TaskList[] }) {
  const counts = useListCounts();
  // The same entries while the counts, the lists and the view stay (see SidebarViews).
  return useMemo(() => <ListEntries view={view} lists={lists} counts={counts} />, [view, lists, counts]);
}

function ListEntries({ view, lists, counts }: { view: string; lists: readonly TaskList[]; counts: Record<string, number> }) {
  const store = uiStore.getState;
  return (
    <section aria-label="Lists">
      <SidebarHeading
        action={
          <Button variant="ghost" size="icon" className="size-6" aria-label={newList.label} onClick={() => newList.run()}>
            <Plus />
          </Button>
        }
      >
        Lists
      </SidebarHeading>
      {lists.length === 0 && <p className="px-2 py-1 text-xs text-muted-foreground">No task lists on the server yet.</p>}
      <div className="flex flex-col gap-0.5">
        {lists.map((list, n) => {
          const keys = placeKeys(builtInViews.length + n + 1);
          return (
            <SidebarEntry
              key={list.id}
              label={list.name}
              icon={<ListDot color={list.color} />}
              count={counts[list.id]}
              active={view === `list:${list.id}`}
              tooltip={keys && `${list.name} (${keys})`}
              dropTarget={list.readOnly ? undefined : { kind: 'list', id: list.id }}
              onSelect={() => store().setView(`list:${list.id}`)}
              menu={
                <ContextMenuItem disabled={list.readOnly} onSelect={() => store().setListDialog({ mode: 'edit', list })}>
                  Rename…
                </ContextMenuItem>
              }
            />
          );
        })}
      </div>
    </section>
  );
}
