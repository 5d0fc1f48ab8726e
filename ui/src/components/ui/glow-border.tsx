// A card border that glows where the pointer is (the overview's cards).
import { useRef, type ComponentProps, type PointerEvent } from 'react';
import { cn } from '@/lib/cn';

export function GlowBorder({ className, children, onPointerMove, ...props }: ComponentProps<'div'>) {
  const ref = useRef<HTMLDivElement>(null);
  const follow = (e: PointerEvent<HTMLDivElement>) => {
    const box = ref.current?.getBoundingClientRect();
    if (box) {
      ref.current!.style.setProperty('--glow-x', `${e.clientX - box.left}px`);
      ref.current!.style.setProperty('--glow-y', `${e.clientY - box.top}px`);
    }
    onPointerMove?.(e);
  };
  return (
    <div
      ref={ref}
      data-slot="glow-border"
      onPointerMove={follow}
      className={cn('group/glow relative rounded-xl border bg-card text-card-foreground', className)}
      {...props}
    >
      <div
        aria-hidden
        className="glow-border-ring pointer-events-none absolute -inset-px rounded-[inherit] opacity-0 transition-opacity duration-300 group-hover/glow:opacity-100"
      />
      {children}
    </div>
  );
}
