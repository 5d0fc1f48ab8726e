// A moved row's glide from its old place to its new one, with the animation library's engine: a
// module loaded after the first drawing (see app/later-module.ts), which no first screen needs.
import { animate } from 'motion/react';
import { GLIDE_MS } from './row-motion';

/** Moves `element` from `from` px above its place (below when negative) into it. */
export function glide(element: HTMLElement, from: number): void {
  animate(element, { y: [from, 0] }, { duration: GLIDE_MS / 1000, ease: [0.22, 1, 0.36, 1] });
}
