// Class-name joining for the controls: conditional classes, later Tailwind classes win.
import { clsx, type ClassValue } from 'clsx';
import { twMerge } from 'tailwind-merge';

export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}

/**
 * Sets the merging up ahead of its first use. Its set-up (a table of every kind of Tailwind class)
 * is the costliest call it makes; run while the page waits for its data, it is no part of drawing
 * the first screen. Classes merge the same either way.
 */
export function prepareClassMerge(): void {
  twMerge('');
}
