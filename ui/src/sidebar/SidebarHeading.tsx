// A section heading of the sidebar, with an optional button at its right.
import type { ReactNode } from 'react';

export function SidebarHeading({ children, action }: { children: ReactNode; action?: ReactNode }) {
  return (
    <div className="mt-4 flex h-7 items-center justify-between px-2 text-xs font-semibold text-muted-foreground">
      {children}
      {action}
    </div>
  );
}
