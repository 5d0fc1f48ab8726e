// One entry of the sidebar: icon or colour dot, label, count, tooltip; optionally a drop target
// for a dragged task and a context menu.
import type { ReactNode } from 'react';
import { ContextMenu, ContextMenuContent, ContextMenuTrigger } from '@/components/ui/context-menu';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { useMenuReleaseGuard } from '@/components/menu-release-guard';
import { dropTaskOnSidebar } from '@/drag/apply-drop';
import { dragStore, sameTarget, setOver, useDrag } from '@/drag/drag-store';
import type { DropTarget } from '@/drag/drop-rules';
import { cn } from '@/lib/cn';

export interface SidebarEntryProps {
  label: string;
  icon: ReactNode;
  count?: number;
  active: boolean;
  /** Tooltip text; none when absent. */
  tooltip?: string;
  dropTarget?: Exclude<DropTarget, { kind: 'row' }>;
  /** Context menu items. */
  menu?: ReactNode;
  onSelect(): void;
}

export function SidebarEntry({ label, icon, count, active, tooltip, dropTarget, menu, onSelect }: SidebarEntryProps) {
  const guard = useMenuReleaseGuard();
  const over = useDrag((s) => dropTarget !== undefined && s.id !== null && sameTarget(s.over, dropTarget));
  const button = (
    <button
      type="button"
      data-slot="sidebar-entry"
      aria-current={active ? 'page' : undefined}
      data-drop-over={over || undefined}
      className={cn(
        'flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm',
        active ? 'bg-sidebar-accent font-medium text-sidebar-accent-foreground' : 'hover:bg-sidebar-accent/60',
        over && 'ring-2 ring-primary ring-inset',
      )}
      onClick={onSelect}
      onDragOver={(e) => {
        if (!dropTarget || dragStore.getState().id === null) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'move';
        setOver(dropTarget);
      }}
      onDragLeave={() => {
        if (dropTarget && sameTarget(dragStore.getState().over, dropTarget)) setOver(null);
      }}
      onDrop={(e) => {
        const id = dragStore.getState().id;
        if (!dropTarget || id === null) return;
        e.preventDefault();
        dragStore.setState({ id: null, over: null });
        dropTaskOnSidebar(id, dropTarget);
      }}
    >
      <span className="flex size-4 shrink-0 items-center justify-center text-muted-foreground [&_svg]:size-4">{icon}</span>
      <span className="min-w-0 flex-1 truncate">{label}</span>
      {count !== undefined && count > 0 && <span className="text-xs text-muted-foreground tabular-nums">{count}</span>}
    </button>
  );
  const withTip = tooltip ? (
    <Tooltip>
      <TooltipTrigger asChild>{button}</TooltipTrigger>
      <TooltipContent side="right">{tooltip}</TooltipContent>
    </Tooltip>
  ) : (
    button
  );
  if (!menu) return withTip;
  return (
    <ContextMenu onOpenChange={guard.onOpenChange}>
      <ContextMenuTrigger asChild>
        <div>{withTip}</div>
      </ContextMenuTrigger>
      <ContextMenuContent className="w-48" {...guard.contentProps}>
        {menu}
      </ContextMenuContent>
    </ContextMenu>
  );
}
