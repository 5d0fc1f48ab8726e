// The banners of the main column (the refused password, conflicts), laid over the foot of the
// column rather than above its content: a banner that comes up while the user works moves nothing
// under the pointer. The height they cover is kept as `--banner-room` on the page's root, which the
// list's bottom padding and the toasts' place read, so nothing stays hidden under them.
import { type ReactNode, useLayoutEffect, useRef } from 'react';

export function BannerStack({ children }: { children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const stack = ref.current;
    if (!stack) return;
    const root = document.documentElement;
    const measure = () => {
      const height = stack.getBoundingClientRect().height;
      if (height > 0) root.style.setProperty('--banner-room', `${Math.ceil(height)}px`);
      else root.style.removeProperty('--banner-room');
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(stack);
    return () => {
      observer.disconnect();
      root.style.removeProperty('--banner-room');
    };
  }, []);

  return (
    <div
      ref={ref}
      data-frame="banners"
      className="pointer-events-none absolute inset-x-0 bottom-0 z-20 flex flex-col gap-2 px-3 empty:hidden [&>*]:pointer-events-auto [&:not(:empty)]:pb-3"
    >
      {children}
    </div>
  );
}
