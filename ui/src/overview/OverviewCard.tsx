// A card of the overview: glowing border, title, description, body; a target view makes it a button.
import type { ReactNode } from 'react';
import { GlowBorder } from '@/components/ui/glow-border';
import { cn } from '@/lib/cn';
import { uiStore } from '@/store/ui-store';

export interface OverviewCardProps {
  title: string;
  description?: string;
  target?: string;
  className?: string;
  children?: ReactNode;
}

export function OverviewCard({ title, description, target, className, children }: OverviewCardProps) {
  const open = target === undefined ? undefined : () => uiStore.getState().setView(target);
  return (
    <GlowBorder
      data-card={title}
      role={open ? 'button' : undefined}
      tabIndex={open ? 0 : undefined}
      className={cn('flex flex-col gap-3 p-4', open && 'cursor-pointer', className)}
      onClick={open}
      onKeyDown={(e) => {
        if (open && (e.key === 'Enter' || e.key === ' ')) {
          e.preventDefault();
          open();
        }
      }}
    >
      <div>
        <h2 data-slot="card-title" className="font-semibold">{title}</h2>
        {description && <p data-slot="card-description" className="text-sm text-muted-foreground">{description}</p>}
      </div>
      {children}
    </GlowBorder>
  );
}

export function BigNumber({ value, danger }: { value: number; danger?: boolean }) {
  return <p data-slot="card-number" className={cn('text-3xl font-semibold tabular-nums', danger && value > 0 && 'text-destructive')}>{value}</p>;
}
