// A toast's own clock: the toast closes its full time after the frame that first shows it, so a
// busy page that draws it late does not eat into that time; the pointer resting on the toasts stops the clock.
import { type ReactNode, useEffect, useRef } from 'react';
import { toast } from 'sonner';

interface ToastClockProps {
  /** The toast's id, which it is closed by. */
  id: string | number;
  /** Milliseconds from the first frame that shows the toast. */
  ms: number;
  children?: ReactNode;
}

export function ToastClock({ id, ms, children }: ToastClockProps) {
  const ref = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    let left = ms;
    let startedAt: number | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let frame = 0;
    const card = ref.current?.closest('[data-sonner-toast]') ?? null;
    const run = () => {
      if (startedAt !== null) return;
      startedAt = performance.now();
      timer = setTimeout(() => toast.dismiss(id), left);
    };
    const pause = () => {
      if (startedAt === null) return;
      clearTimeout(timer);
      left = Math.max(0, left - (performance.now() - startedAt));
      startedAt = null;
    };
    // The toasts spread out while the pointer is over them (sonner marks each "expanded"): the
    // clock waits meanwhile, as sonner's own does.
    const rests = () => card?.getAttribute('data-expanded') === 'true';
    const follow = () => (rests() ? pause() : frame === 0 && run());
    // A frame's callbacks run before its paint: the second frame's run after the first was painted.
    frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        frame = 0;
        if (!rests()) run();
      });
    });
    const watch = new MutationObserver(follow);
    if (card) watch.observe(card, { attributes: true, attributeFilter: ['data-expanded'] });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      watch.disconnect();
    };
  }, [id, ms]);

  return <span ref={ref}>{children}</span>;
}
