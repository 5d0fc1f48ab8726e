// The task list header: title and subtitle, the sidebar buttons, the search field (behind a toggle
// on narrow windows), "Save search", the sort menu, the completed toggle and "More options".
import { memo, useEffect, useRef, useState } from 'react';
import { BookmarkPlus, Eye, EyeOff, Search } from 'lucide-react';
import { shownKeys } from '@/actions/action';
import { windowAction } from '@/actions/page-actions';
import { Button } from '@/components/ui/button';
import { Kbd } from '@/components/ui/kbd';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { cn } from '@/lib/cn';
import { SidebarToggle } from '@/app/SidebarToggle';
import { useNarrowWindow } from '@/app/use-narrow-window';
import type { SortMode } from '@/logic/sorting';
import type { ViewId } from '@/logic/views';
import { uiStore, useUi } from '@/store/ui-store';
import type { ViewTitle } from './header-text';
import { MoreOptionsMenu, type MoreOptionsTarget } from './MoreOptionsMenu';
import { SearchField } from './SearchField';
import { SortMenu } from './SortMenu';

export interface TaskListHeaderProps {
  view: ViewId;
  title: ViewTitle;
  subtitle: string;
  sort: SortMode;
  listView: boolean;
  moreOptions: MoreOptionsTarget | null;
  /** Leave the search field downwards: select the next row. */
  onLeaveSearch(): void;
}

function TitleLine({ title }: { title: ViewTitle }) {
  return (
    <h1 className="flex min-w-0 items-center gap-2 text-lg font-semibold">
      {title.kind === 'list' && (
        <span aria-hidden className="size-2.5 shrink-0 rounded-full" style={{ backgroundColor: title.color ?? 'var(--muted-foreground)' }} />
      )}
      {title.kind === 'search' && <Search aria-hidden className="size-4 shrink-0 text-muted-foreground" />}
      <span className="truncate">{title.text}</span>
    </h1>
  );
}

const showCompletedAction = windowAction('show-completed');

// Drawn again only when what it shows changes: an edit of a task elsewhere in the list leaves it as it is.
export const TaskListHeader = memo(function TaskListHeader({ view, title, subtitle, sort, listView, moreOptions, onLeaveSearch }: TaskListHeaderProps) {
  const narrow = useNarrowWindow();
  const search = useUi((s) => s.search);
  const showCompleted = useUi((s) => s.showCompleted);
  const focusSearch = useUi((s) => s.focusSearch);
  const [searchOpen, setSearchOpen] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const store = uiStore.getState;

  // Raising `focusSearch` opens the field (narrow windows) and focuses it.
  const seen = useRef(focusSearch);
  useEffect(() => {
    if (seen.current === focusSearch) return;
    seen.current = focusSearch;
    setSearchOpen(true);
    requestAnimationFrame(() => field.current?.focus());
  }, [focusSearch]);

  const setSearch = (text: string) => store().setSearch(text);
  const leaveField = () => {
    field.current?.blur();
    document.querySelector<HTMLElement>('[data-slot="task-listbox"]')?.focus();
  };
  const searchField = (
    <SearchField
      ref={field}
      value={search}
      onChange={setSearch}
      onEscape={leaveField}
      onLeaveDown={() => {
        leaveField();
        onLeaveSearch();
      }}
      className={narrow ? 'w-full' : 'ml-auto w-56 min-w-0 shrink'}
    />
  );
  const fieldShown = !narrow || searchOpen || search !== '';

  return (
    <header data-slot="task-list-header" className="flex flex-col gap-2 border-b px-4 pt-3 pb-2">
      <div className="flex items-center gap-2">
        <SidebarToggle />
        {/* On wide windows the title and subtitle keep their width (up to near half the row) and
            the search field gives way when the row is short, as beside the detail pane. */}
        <div className={cn('flex min-w-0 flex-col', narrow ? 'flex-1' : 'max-w-[45%] shrink-0')}>
          <TitleLine title={title} />
          <p data-slot="task-list-subtitle" className="truncate text-xs text-muted-foreground">
            {/* A line kept however short the text, so that the header keeps its height. */}
            {subtitle === '' ? '\u00a0' : subtitle}
          </p>
        </div>
        {!narrow && searchField}
        {narrow && (
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Search"
            aria-pressed={searchOpen || search !== ''}
            className={cn((searchOpen || search !== '') && 'bg-accent')}
            onClick={() => {
              if (searchOpen || search !== '') {
                setSearch('');
                setSearchOpen(false);
              } else {
                setSearchOpen(true);
                requestAnimationFrame(() => field.current?.focus());
              }
            }}
          >
            <Search />
          </Button>
        )}
        {/* On wide windows its place is kept while hidden: the search field stays where it is. */}
        {(search.trim() !== '' || !narrow) && (
          <Tooltip>
            <TooltipTrigger asChild>
              <Button
                variant="ghost"
                size="icon-sm"
                aria-label="Save search"
                className={cn(search.trim() === '' && 'invisible')}
                onClick={() => store().setSearchDialog({ mode: 'create', query: search })}
              >
                <BookmarkPlus />
              </Button>
            </TooltipTrigger>
            <TooltipContent>Save this search in the sidebar</TooltipContent>
          </Tooltip>
        )}
        <SortMenu view={view} mode={sort} listView={listView} />
        <Tooltip>
          <TooltipTrigger asChild>
            <Button
              variant="ghost"
              size="icon-sm"
              aria-label={showCompletedAction.label}
              aria-pressed={showCompleted}
              className={cn(showCompleted && 'bg-accent')}
              onClick={() => showCompletedAction.run()}
            >
              {showCompleted ? <Eye /> : <EyeOff />}
            </Button>
          </TooltipTrigger>
          <TooltipContent className="flex items-center gap-2">
            {showCompletedAction.label}
            <Kbd>{shownKeys(showCompletedAction)}</Kbd>
          </TooltipContent>
        </Tooltip>
        {moreOptions && <MoreOptionsMenu target={moreOptions} />}
      </div>
      {narrow && fieldShown && searchField}
    </header>
  );
});
