// The sidebar's tags (only when a task has one), folding away; the open state is remembered.
import { useMemo, useState } from 'react';
import { ChevronRight, Hash } from 'lucide-react';
import { ContextMenuItem, ContextMenuSeparator } from '@/components/ui/context-menu';
import { cn } from '@/lib/cn';
import { readPref, writePref } from '@/lib/prefs';
import { viewPart } from '@/logic/views';
import { uiStore } from '@/store/ui-store';
import { SidebarEntry } from './SidebarEntry';
import { SidebarHeading } from './SidebarHeading';
import { useTagCounts } from './use-sidebar-counts';

export function SidebarTags({ view }: { view: string }) {
  const tags = useTagCounts();
  // The same entries while the counts and the view stay (see SidebarViews).
  return useMemo(() => <TagEntries view={view} tags={tags} />, [view, tags]);
}

function TagEntries({ view, tags }: { view: string; tags: readonly { tag: string; count: number }[] }) {
  const [open, setOpen] = useState(() => readPref<boolean>('sidebar-tags', true) !== false);
  if (tags.length === 0) return null;
  const store = uiStore.getState;
  const current = viewPart(view, 'tag:')?.toLowerCase() ?? null;
  const toggle = () => {
    writePref('sidebar-tags', !open);
    setOpen(!open);
  };
  return (
    <section aria-label="Tags">
      <SidebarHeading>
        <button type="button" aria-expanded={open} className="flex items-center gap-1" onClick={toggle}>
          <ChevronRight className={cn('size-3 transition-transform', open && 'rotate-90')} />
          Tags
        </button>
      </SidebarHeading>
      {open && (
        <div className="flex flex-col gap-0.5">
          {tags.map(({ tag, count }) => (
            <SidebarEntry
              key={tag.toLowerCase()}
              label={tag}
              icon={<Hash />}
              count={count}
              active={current === tag.toLowerCase()}
              dropTarget={{ kind: 'tag', tag }}
              onSelect={() => store().setView(`tag:${tag}`)}
              menu={
                <>
                  <ContextMenuItem onSelect={() => store().setTagDialog(tag)}>Rename tag…</ContextMenuItem>
                  <ContextMenuSeparator />
                  <ContextMenuItem onSelect={() => void store().removeTag(tag)}>Remove from all tasks</ContextMenuItem>
                </>
              }
            />
          ))}
        </div>
      )}
    </section>
  );
}
