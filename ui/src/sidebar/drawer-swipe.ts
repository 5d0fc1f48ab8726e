// Whether a horizontal gesture on the drawer closes it: a swipe to the left of more than 80 px,
// or a fling faster than 400 px/s. A move of a few pixels is a tap, however quick.
export const SWIPE_CLOSE_PX = 80;
export const FLING_CLOSE_PX_PER_S = 400;
const TAP_PX = 10;

export function swipeCloses(dx: number, ms: number): boolean {
  if (dx < -SWIPE_CLOSE_PX) return true;
  return ms > 0 && dx < -TAP_PX && (-dx / ms) * 1000 > FLING_CLOSE_PX_PER_S;
}
