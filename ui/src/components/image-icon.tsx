// An icon drawn as one element with a background image (see icon-images.ts): for the icons of
// elements drawn many times a frame.
import type { HTMLAttributes } from 'react';
import { installIconImages } from './icon-images';

export interface ImageIconProps extends HTMLAttributes<HTMLSpanElement> {
  /** The image's class names, from `iconImage`. */
  image: string;
}

/** An icon image; hidden from assistive technology unless given a role and a name. */
export function ImageIcon({ image, className, ...rest }: ImageIconProps) {
  installIconImages();
  return <span aria-hidden={rest.role === undefined ? true : undefined} {...rest} className={className ? `${image} ${className}` : image} />;
}
