// The sidebar's built-in views with their counts and shortcuts, then Overview.
import { useMemo } from 'react';
import { placeKeys } from '@/actions/page-actions';
import { builtInViews } from '@/logic/views';
import { uiStore } from '@/store/ui-store';
import { SidebarEntry } from './SidebarEntry';
import { useViewCounts } from './use-sidebar-counts';
import { viewIcons } from './view-icons';

const DROP_VIEWS: Record<string, 'today' | 'important'> = { today: 'today', important: 'important' };

const setView = (id: string) => uiStore.getState().setView(id);

export function SidebarViews({ view }: { view: string }) {
  const counts = useViewCounts();
  // The same entries while the counts and the view stay: a change of the tasks that moves no
  // count draws none of them again.
  return useMemo(
    () => (
      <nav aria-label="Views" className="flex flex-col gap-0.5">
        {builtInViews.map((v, n) => {
          const drop = DROP_VIEWS[v.id];
          return (
            <SidebarEntry
              key={v.id}
              label={v.label}
              icon={viewIcons[v.id]}
              count={counts[v.id]}
              active={view === v.id}
              tooltip={`${v.label} (${placeKeys(n + 1)})`}
              dropTarget={drop ? { kind: 'view', id: drop } : undefined}
              onSelect={() => setView(v.id)}
            />
          );
        })}
        <SidebarEntry label="Overview" icon={viewIcons.overview} active={view === 'overview'} onSelect={() => setView('overview')} />
      </nav>
    ),
    [counts, view],
  );
}
