// Whether the focused element's outline ring is cut by the nearest box that scrolls or clips around
// it: an element at the edge of a scrolling box, or of a box whose painting is contained, has the
// outer part of its ring (the outline and its offset) hidden there. Runs inside the page
// (`page.evaluate(clippedRing)`, which carries this one function).

/** The sides of the focused element's ring that a clipping ancestor hides ("top", "left"...); none without a ring. */
export function clippedRing(): string[] {
  const el = document.activeElement;
  if (!(el instanceof HTMLElement)) return [];
  const style = getComputedStyle(el);
  if (style.outlineStyle === 'none') return [];
  const reach = parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth);
  const box = el.getBoundingClientRect();
  // A box clips what it holds when it scrolls or clips its overflow, or contains its painting.
  const clips = (element: Element) => {
    const { overflowX, overflowY, contain } = getComputedStyle(element);
    return overflowY !== 'visible' || overflowX !== 'visible' || /\b(paint|strict|content)\b/.test(contain);
  };
  let clip = el.parentElement;
  while (clip && !clips(clip)) clip = clip.parentElement;
  if (!clip || clip === document.documentElement || clip === document.body) return [];
  // The inner edge of the clipping box: its border box less its borders.
  const edge = clip.getBoundingClientRect();
  const clipStyle = getComputedStyle(clip);
  const inner = {
    top: edge.top + parseFloat(clipStyle.borderTopWidth),
    left: edge.left + parseFloat(clipStyle.borderLeftWidth),
    right: edge.right - parseFloat(clipStyle.borderRightWidth),
    bottom: edge.bottom - parseFloat(clipStyle.borderBottomWidth),
  };
  const sides: string[] = [];
  // Half a pixel of slack for fractional layouts.
  if (box.top - reach < inner.top - 0.5) sides.push('top');
  if (box.left - reach < inner.left - 0.5) sides.push('left');
  if (box.right + reach > inner.right + 0.5) sides.push('right');
  if (box.bottom + reach > inner.bottom + 0.5) sides.push('bottom');
  return sides;
}
