// The markup of the shown page kept as the next start's first screen: only what its first frame
// shows. Rows below the bottom of the window or of the box they scroll in become one empty block of
// their height, boxes that hold nothing in sight go, and of the style sheets the page's code wrote
// into the document's head only the rules this markup uses are carried. Read from the live page
// (its layout and styles); the page itself is left as it was.

/** Marks a part of the screen that tells the state of the moment ("Synced 5 min ago"): kept blank. */
export const liveStateProps = { 'data-live-state': '' } as const;

/** Boxes laid out one below the other in a block: taking one out moves none above it. */
const BLOCK_LEVEL = new Set(['block', 'flex', 'grid', 'table', 'list-item', 'flow-root']);
const IN_FLOW = new Set(['static', 'relative', 'sticky']);

/** A selector's states that a still drawing never is in, and its parts that are no elements. */
const STATES = /:(?:hover|focus|focus-visible|focus-within|active|visited|link|any-link|target)(?![\w-])/g;
const NOT_ELEMENTS = /::?(?:before|after|first-line|first-letter)(?![\w-])|::[\w-]+(?:\([^)]*\))?/g;

/** The lowest point of `live`'s place that shows: the window's bottom or a clipping box's; null when a box above it is scrolled. */
function shownBottom(live: Element, view: Window): number | null {
  let bottom = view.innerHeight;
  for (let box = live.parentElement; box; box = box.parentElement) {
    if (view.getComputedStyle(box).overflowY === 'visible') continue;
    // The copy is drawn unscrolled: what lies below such a box's bottom now may show in it.
    if (box.scrollTop !== 0) return null;
    bottom = Math.min(bottom, box.getBoundingClientRect().top + box.clientTop + box.clientHeight);
  }
  return bottom;
}

/** A box taken out of the flow with no width or height that clips what it holds: nothing of it shows. */
function showsNothing(style: CSSStyleDeclaration, live: Element): boolean {
  if (style.position !== 'absolute' && style.position !== 'fixed') return false;
  const clips = style.overflow === 'hidden' || style.overflow === 'clip' || /strict|paint/.test(style.contain);
  const box = live.getBoundingClientRect();
  return clips && (box.width === 0 || box.height === 0);
}

/** Whether `live` lies wholly below what shows, in a block where taking it out moves nothing above it. */
function belowSight(style: CSSStyleDeclaration, live: Element, view: Window): boolean {
  const parent = live.parentElement;
  if (!parent || !BLOCK_LEVEL.has(style.display) || !IN_FLOW.has(style.position)) return false;
  const parentDisplay = view.getComputedStyle(parent).display;
  if (parentDisplay !== 'block' && parentDisplay !== 'flow-root') return false;
  const bottom = shownBottom(live, view);
  return bottom !== null && live.getBoundingClientRect().top - parseFloat(style.marginTop) >= bottom;
}

/**
 * Takes out of `copy` (a deep copy of `live`) the children below sight, a run of them at a time
 * replaced by one empty block of their height, and those that show nothing; goes on into the rest.
 * The live elements whose copies went are added to `gone`.
 */
function pruneChildren(live: Element, copy: Element, view: Window, gone: Set<Element>): void {
  const lives = Array.from(live.children);
  const copies = Array.from(copy.children);
  let run: [Element, Element][] = [];
  const endRun = () => {
    if (run.length === 0) return;
    const [firstLive, firstCopy] = run[0]!;
    const lastLive = run[run.length - 1]![0];
    const top = firstLive.getBoundingClientRect().top - parseFloat(view.getComputedStyle(firstLive).marginTop);
    const bottom = lastLive.getBoundingClientRect().bottom + parseFloat(view.getComputedStyle(lastLive).marginBottom);
    const spacer = copy.ownerDocument.createElement('div');
    spacer.setAttribute('aria-hidden', 'true');
    spacer.style.height = `${Math.max(0, bottom - top)}px`;
    firstCopy.before(spacer);
    for (const [each, its] of run) {
      gone.add(each);
      its.remove();
    }
    run = [];
  };
  lives.forEach((child, i) => {
    const its = copies[i];
    if (!its) return;
    const style = view.getComputedStyle(child);
    if (belowSight(style, child, view)) {
      run.push([child, its]);
      return;
    }
    endRun();
    // Kept in its place, for the selectors that count siblings, but with nothing in it.
    if (style.display === 'none' || showsNothing(style, child)) {
      for (const inner of Array.from(child.children)) gone.add(inner);
      its.replaceChildren();
      return;
    }
    pruneChildren(child, its, view, gone);
  });
  endRun();
}

/** Whether the rule's selector may pick one of the `kept` elements, or the document's root or body; true when that cannot be told. */
function mayPick(selector: string, root: Element, kept: (element: Element) => boolean): boolean {
  const bare = selector.replace(NOT_ELEMENTS, '').replace(STATES, '');
  try {
    const doc = root.ownerDocument;
    if (doc.documentElement.matches(bare) || (doc.body !== null && doc.body.matches(bare))) return true;
    return Array.from(root.querySelectorAll(bare)).some(kept);
  } catch {
    return true;
  }
}

/** The text of the rules of `rules` that the kept markup uses: a condition around what it keeps, an animation a kept rule names, and every rule of another kind. */
function usedRules(rules: CSSRuleList, root: Element, kept: (element: Element) => boolean): string[] {
  const texts: string[] = [];
  const animations: CSSKeyframesRule[] = [];
  for (const rule of Array.from(rules)) {
    if ('selectorText' in rule) {
      if (mayPick(String(rule.selectorText), root, kept)) texts.push(rule.cssText);
    } else if ('appendRule' in rule && 'name' in rule) {
      animations.push(rule as CSSKeyframesRule);
    } else if ('conditionText' in rule && 'cssRules' in rule) {
      const inner = usedRules((rule as CSSConditionRule).cssRules, root, kept);
      const head = rule.cssText.slice(0, rule.cssText.indexOf('{')).trim();
      if (inner.length > 0) texts.push(`${head} {${inner.join('\n')}}`);
    } else {
      texts.push(rule.cssText);
    }
  }
  const named = texts.join('\n');
  for (const each of animations) if (named.includes(each.name)) texts.push(each.cssText);
  return texts;
}

/**
 * The drawing of `root` as it is shown: its markup, after the rules it uses of the style sheets the
 * page's code wrote into the document's head as it ran (the row icons' images among them), which a
 * page that has not run that code yet does not have. The parts that tell the state of the moment are
 * kept in their place but not shown: at the next start they would tell the state of this one.
 */
export function shownMarkup(root: Element): string {
  const doc = root.ownerDocument;
  const view = doc.defaultView;
  const copy = root.cloneNode(true) as Element;
  const gone = new Set<Element>();
  if (view) pruneChildren(root, copy, view, gone);
  for (const live of Array.from(copy.querySelectorAll<HTMLElement>('[data-live-state]'))) {
    live.style.visibility = 'hidden';
  }
  const kept = (element: Element) => {
    for (let at: Element | null = element; at && at !== root; at = at.parentElement) if (gone.has(at)) return false;
    return true;
  };
  const sheets = Array.from(doc.head.querySelectorAll('style'), (style) => {
    const rules = style.sheet ? usedRules(style.sheet.cssRules, root, kept) : [];
    return rules.length === 0 ? '' : `<style>${rules.join('\n')}</style>`;
  });
  return sheets.join('') + copy.innerHTML;
}
