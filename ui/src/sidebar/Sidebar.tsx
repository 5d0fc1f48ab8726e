// The sidebar (beside the main column on wide windows, a drawer on narrow ones): views, lists,
// saved searches, tags, and the foot with sync state, update and settings.
import { PanelLeftClose, X } from 'lucide-react';
import { shownKeys } from '@/actions/action';
import { windowAction } from '@/actions/page-actions';
import { Button } from '@/components/ui/button';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { uiStore, useUi } from '@/store/ui-store';
import { SidebarFoot } from './SidebarFoot';
import { SidebarLists } from './SidebarLists';
import { SidebarSearches } from './SidebarSearches';
import { SidebarTags } from './SidebarTags';
import { SidebarViews } from './SidebarViews';

function HeadButton({ drawer }: { drawer: boolean }) {
  const store = uiStore.getState;
  if (drawer) {
    return (
      <Button variant="ghost" size="icon" className="size-8" aria-label="Close" onClick={() => store().setDrawerOpen(false)}>
        <X />
      </Button>
    );
  }
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="ghost" size="icon" className="size-8" aria-label="Hide sidebar" onClick={() => store().setSidebarOpen(false)}>
          <PanelLeftClose />
        </Button>
      </TooltipTrigger>
      <TooltipContent side="bottom">Hide sidebar ({shownKeys(windowAction('sidebar'), '+')})</TooltipContent>
    </Tooltip>
  );
}

export function Sidebar({ drawer }: { drawer: boolean }) {
  const view = useUi((s) => s.view);
  const lists = useUi((s) => s.lists);
  const searches = useUi((s) => s.savedSearches);
  return (
    <div data-slot="sidebar" className="flex h-full flex-col">
      <div className="flex h-12 items-center gap-2 px-3">
        <img src="/icon.svg" alt="" className="size-5" />
        <span className="flex-1 font-semibold">Quorvel</span>
        <HeadButton drawer={drawer} />
      </div>
      {/* The padding holds the focus ring (outline and offset, 4 px) of an entry at the box's edge. */}
      <div className="min-h-0 flex-1 overflow-y-auto px-2 pt-1 pb-4">
        <SidebarViews view={view} />
        <SidebarLists view={view} lists={lists} />
        <SidebarSearches view={view} searches={searches} />
        <SidebarTags view={view} />
      </div>
      <SidebarFoot />
    </div>
  );
}
