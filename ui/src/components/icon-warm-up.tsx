// Every icon image drawn once, out of sight, while the page is idle after its first screen: an
// image's SVG document is read the first time an element's style names it, so the first rows to
// show an icon while the list scrolls would otherwise pay for it in the middle of a frame.
import { useEffect, useState, type CSSProperties } from 'react';
import { iconImageClasses, installIconImages } from './icon-images';

// No size and nothing shown: the icons' styles are worked out (their images read), nothing is painted.
const HIDDEN: CSSProperties = { position: 'absolute', width: 0, height: 0, overflow: 'hidden', pointerEvents: 'none', contain: 'strict' };

function whenIdle(run: () => void): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(run, { timeout: 2000 });
    return () => window.cancelIdleCallback(handle);
  }
  const handle = window.setTimeout(run, 200);
  return () => window.clearTimeout(handle);
}

export function IconWarmUp() {
  const [classes, setClasses] = useState<string[] | null>(null);
  useEffect(
    () =>
      whenIdle(() => {
        installIconImages();
        setClasses(iconImageClasses());
      }),
    [],
  );
  if (classes === null) return null;
  return (
    <div aria-hidden data-slot="icon-warm-up" style={HIDDEN}>
      {classes.map((name) => (
        <span key={name} className={name} />
      ))}
    </div>
  );
}
