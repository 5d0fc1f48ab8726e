// Aurora: slowly drifting soft colour behind a screen (the sign-in screen). Still when the user asks for reduced motion.
import type { ComponentProps } from 'react';
import { cn } from '@/lib/cn';

const blobs = [
  'left-[-10%] top-[-20%] h-[60%] w-[55%] bg-primary/30',
  'right-[-15%] top-[10%] h-[55%] w-[50%] bg-priority-low/25 [animation-delay:-6s]',
  'bottom-[-25%] left-[20%] h-[60%] w-[60%] bg-sidebar-primary/20 [animation-delay:-12s]',
];

export function Aurora({ className, children, ...props }: ComponentProps<'div'>) {
  return (
    <div data-slot="aurora" className={cn('relative isolate overflow-hidden', className)} {...props}>
      {/* Clipped to the screen: the blobs reach past its edges and would otherwise make it scroll. */}
      <div aria-hidden className="pointer-events-none absolute inset-0 -z-10 overflow-hidden">
        {blobs.map((blob) => (
          <div key={blob} className={cn('absolute rounded-full blur-3xl motion-safe:animate-aurora', blob)} />
        ))}
      </div>
      {children}
    </div>
  );
}
