// The contrast of every visible text on the page against what is drawn behind it (WCAG 2 AA: 4.5:1,
// 3:1 for large text), as the page computes it. `lowContrastTexts` runs inside the page: the
// Chromium tests pass it to `page.evaluate`, the end-to-end test sends its source to WebKit.
//
// Colours are read by painting them on a canvas, so any CSS colour (oklch, color-mix) counts as the
// engine draws it. The backdrop is the text's ancestors' backgrounds laid over each other down to
// the first opaque one (the page's own when none is). Text of disabled controls is left out (WCAG
// exempts inactive controls), and so is text over a picture or gradient, which has no one colour.

/**
 * Answers the texts below their needed contrast, each as {text, ratio, needed, color, background},
 * ratios rounded to two places. With `indicators`, also the focus ring of the focused element (or
 * of the box around it that draws the ring for it) and the mark of the selected row, which need
 * 3:1 against what they are drawn next to (WCAG 2 AA for non-text contrast); their `text` says
 * which ("focus: …", "selected row: …"), and a focused element without a ring is one at ratio 0.
 * @param {{ indicators?: boolean }} [options]
 * @returns {{ text: string, ratio: number, needed: number, color: string, background: string }[]}
 */
export function lowContrastTexts(options = {}) {
  const canvas = document.createElement('canvas');
  canvas.width = 1;
  canvas.height = 1;
  const paint = canvas.getContext('2d', { willReadFrequently: true });
  // Each colour is painted once: a canvas read back is slow in some engines.
  const painted = new Map();
  /** @param {string} css @returns {number[]} r, g, b in 0..255 and alpha in 0..1 */
  const rgba = (css) => {
    if (!painted.has(css)) painted.set(css, paintOnce(css));
    return [...painted.get(css)];
  };
  const paintOnce = (css) => {
    paint.clearRect(0, 0, 1, 1);
    paint.fillStyle = '#000';
    paint.fillStyle = css;
    paint.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = paint.getImageData(0, 0, 1, 1).data;
    return [r, g, b, a / 255];
  };
  const over = (top, bottom) => {
    const a = top[3];
    return [0, 1, 2].map((i) => top[i] * a + bottom[i] * (1 - a)).concat(1);
  };
  const channel = (c) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  const text = (c) => `rgb(${c.slice(0, 3).map(Math.round).join(' ')})`;

  /** The opaque colour behind `element`, or null when a picture or gradient is part of it. */
  const backdrop = (element) => {
    const layers = [];
    for (let node = element; node; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.backgroundImage !== 'none') return null;
      const colour = rgba(style.backgroundColor);
      if (colour[3] > 0) layers.push(colour);
      if (colour[3] >= 1) break;
    }
    let base = rgba(getComputedStyle(document.documentElement).backgroundColor);
    if (base[3] < 1) base = over(base, [255, 255, 255, 1]);
    for (let i = layers.length - 1; i >= 0; i -= 1) base = over(layers[i], base);
    return base;
  };

  const opacity = (element) => {
    let value = 1;
    for (let node = element; node; node = node.parentElement) value *= Number(getComputedStyle(node).opacity);
    return value;
  };

  const visible = (element) => {
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return false;
    if (box.bottom <= 0 || box.right <= 0 || box.top >= innerHeight || box.left >= innerWidth) return false;
    return element.checkVisibility ? element.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }) : true;
  };

  const problems = [];
  const seen = new Set();
  const check = (element, sample, colourCss) => {
    if (seen.has(element) || !visible(element)) return;
    seen.add(element);
    if (element.closest('[disabled], [aria-disabled="true"], [data-disabled]')) return;
    const behind = backdrop(element);
    if (!behind) return;
    const style = getComputedStyle(element);
    const own = rgba(colourCss ?? style.color);
    own[3] *= opacity(element);
    const drawn = over(own, behind);
    const [lighter, darker] = [luminance(drawn), luminance(behind)].sort((a, b) => b - a);
    const ratio = (lighter + 0.05) / (darker + 0.05);
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    const needed = large ? 3 : 4.5;
    if (ratio + 0.005 < needed) {
      problems.push({ text: sample.trim().slice(0, 60), ratio: Math.round(ratio * 100) / 100, needed, color: text(drawn), background: text(behind) });
    }
  };

  // A mark (ring, outline, bar) at 3:1 against each colour it is drawn next to.
  const ratioOf = (a, b) => {
    const [lighter, darker] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (lighter + 0.05) / (darker + 0.05);
  };
  const checkMark = (what, colourCss, against) => {
    for (const behind of against) {
      if (!behind) continue;
      const drawn = over(rgba(colourCss), behind);
      const ratio = ratioOf(drawn, behind);
      if (ratio + 0.005 < 3) problems.push({ text: what, ratio: Math.round(ratio * 100) / 100, needed: 3, color: text(drawn), background: text(behind) });
    }
  };
  // The shadows of a computed box-shadow: colour, spread and whether inset (spread 0 draws no ring).
  const shadows = (value) => {
    if (value === 'none') return [];
    const parts = [];
    let depth = 0;
    let start = 0;
    for (let i = 0; i < value.length; i += 1) {
      if (value[i] === '(') depth += 1;
      else if (value[i] === ')') depth -= 1;
      else if (value[i] === ',' && depth === 0) {
        parts.push(value.slice(start, i));
        start = i + 1;
      }
    }
    parts.push(value.slice(start));
    return parts.map((part) => {
      const trimmed = part.trim();
      const colourEnd = trimmed.indexOf(')') + 1 || trimmed.indexOf(' ');
      const colour = trimmed.slice(0, colourEnd);
      const lengths = trimmed.slice(colourEnd).trim().split(/\s+/).filter((t) => t.endsWith('px')).map(parseFloat);
      return { colour, x: lengths[0] ?? 0, spread: lengths[3] ?? 0, inset: trimmed.includes('inset') };
    });
  };
  const name = (element) => element.getAttribute('aria-label') ?? element.getAttribute('data-slot') ?? element.tagName.toLowerCase();
  /** The element's focus mark: its outline, else a visible ring of its box shadow; null for none. */
  const ringOf = (element) => {
    const style = getComputedStyle(element);
    if (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0 && rgba(style.outlineColor)[3] > 0) {
      return { colour: style.outlineColor, inset: parseFloat(style.outlineOffset) < 0 };
    }
    // The outermost shadow is the ring (one inside it fills the offset in the page's colour).
    const ring = shadows(style.boxShadow)
      .filter((s) => s.spread > 0 && rgba(s.colour)[3] > 0)
      .sort((a, b) => b.spread - a.spread)[0];
    return ring ? { colour: ring.colour, inset: ring.inset } : null;
  };
  if (options.indicators) {
    const focused = document.activeElement;
    if (focused && focused !== document.body) {
      // A field draws no ring of its own where the box around it draws one (the add bar).
      const holder = [focused, focused.parentElement, focused.parentElement?.parentElement].find((e) => e && ringOf(e));
      if (!holder) problems.push({ text: `focus: ${name(focused)} has no ring`, ratio: 0, needed: 3, color: '', background: '' });
      else {
        const ring = ringOf(holder);
        // An inset ring is drawn on the element's own colour, one outside it on its surroundings.
        checkMark(`focus: ${name(focused)}`, ring.colour, [ring.inset ? backdrop(holder) : backdrop(holder.parentElement ?? holder)]);
      }
    }
    const row = document.querySelector('[role="option"][aria-selected="true"]');
    if (row) {
      const bar = shadows(getComputedStyle(row).boxShadow).find((s) => s.inset && s.x > 0 && rgba(s.colour)[3] > 0);
      if (!bar) problems.push({ text: 'selected row: no mark', ratio: 0, needed: 3, color: '', background: '' });
      else checkMark('selected row', bar.colour, [backdrop(row), backdrop(row.parentElement)]);
    }
  }

  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.textContent.trim() === '' || !node.parentElement) continue;
    if (node.parentElement.closest('script, style, noscript, option, [aria-hidden="true"]')) continue;
    check(node.parentElement, node.textContent);
  }
  // What fields show: their value, or their placeholder while empty.
  for (const field of document.querySelectorAll('input:not([type="checkbox"]):not([type="radio"]):not([type="hidden"]), textarea, select')) {
    if (field.tagName === 'SELECT') {
      check(field, field.selectedOptions[0]?.textContent ?? '');
    } else if (field.value !== '') {
      check(field, field.value);
    } else if (field.placeholder) {
      seen.delete(field);
      check(field, field.placeholder, getComputedStyle(field, '::placeholder').color);
    }
  }
  return problems;
}
