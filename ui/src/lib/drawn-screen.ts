// The main window's first screen as it was drawn, kept to be put up at the next start before the
// screens' code has loaded: the markup drawn from the first part, with the part's exact text and
// all else the drawing depended on. It goes up only when the program serves that very text again
// for the same tasks, on the same day, zone, theme, window size, page build and preferences, and no
// time in it has passed since; it lies over the page, taking no input, until React draws.
import { FIRST_SCREEN_KEY, type FirstPart, firstPartUrl, readFirstScreen } from '../bridge/first-part';

export { liveStateProps, shownMarkup } from './shown-markup';

/** The local storage key of the drawn first screen. */
export const DRAWN_SCREEN_KEY = 'quorvel-first-screen-drawn';

/** The element the drawn screen is put up in, over the page's root. */
export const DRAWN_SCREEN_ID = 'first-screen-drawn';

/** Markup longer than this is not kept (a first screen is a few tens of kilobytes). */
export const MAX_DRAWN_CHARS = 1_000_000;

export interface DrawnScreen {
  /** The first part's address: the same tasks, in the same order. */
  url: string;
  /** The first part's text the markup was drawn from. */
  text: string;
  /** What else the drawing depended on (see `drawingContext`). */
  context: string;
  /** When it was drawn, in ms since the epoch. */
  at: number;
  html: string;
}

/** What a page's environment gives a drawing beside its data. */
export interface DrawingEnvironment {
  now(): Date;
  zone(): string;
  dark(): boolean;
  size(): [number, number, number];
  /** The page's build: its script and style addresses. */
  build(): string;
  storage: Storage | undefined;
}

/** The page's own. */
export function pageEnvironment(): DrawingEnvironment {
  return {
    now: () => new Date(),
    zone: () => Intl.DateTimeFormat().resolvedOptions().timeZone,
    dark: () => document.documentElement.classList.contains('dark'),
    size: () => [window.innerWidth, window.innerHeight, window.devicePixelRatio],
    // The document's scripts and style sheets: their names carry the hashes of everything they load.
    build: () =>
      [
        ...Array.from(document.querySelectorAll<HTMLScriptElement>('script[src]'), (s) => s.src),
        ...Array.from(document.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]'), (l) => l.href),
      ].join(' '),
    storage: (() => {
      try {
        return window.localStorage;
      } catch {
        return undefined;
      }
    })(),
  };
}

/** The page's stored preferences, in key order, without the first screen's own records. */
function preferences(storage: Storage): [string, string | null][] {
  const keys: string[] = [];
  for (let i = 0; i < storage.length; i += 1) {
    const key = storage.key(i);
    if (key !== null && key !== FIRST_SCREEN_KEY && key !== DRAWN_SCREEN_KEY) keys.push(key);
  }
  return keys.sort().map((key) => [key, storage.getItem(key)]);
}

/** Everything a drawing of the same data depends on: the local day and zone, the theme, the window, the build and the preferences. */
export function drawingContext(env: DrawingEnvironment): string {
  const now = env.now();
  const day = [now.getFullYear(), now.getMonth() + 1, now.getDate(), now.getTimezoneOffset()].join('-');
  return JSON.stringify([day, env.zone(), env.dark(), env.size(), env.build(), env.storage ? preferences(env.storage) : []]);
}

/** True when a time written in `text` ("yyyy-MM-ddTHH:mm:ss", UTC with "Z", else local) lies in (from, to]: a drawing from `from` may show it on the wrong side. */
export function timePassedIn(text: string, from: number, to: number): boolean {
  for (const [, time] of text.matchAll(/"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ?)"/g)) {
    const at = Date.parse(time!);
    if (!Number.isNaN(at) && at > from && at <= to) return true;
  }
  return false;
}

function readDrawnScreen(storage: Storage | undefined): DrawnScreen | null {
  try {
    const text = storage?.getItem(DRAWN_SCREEN_KEY);
    if (text == null) return null;
    const value = JSON.parse(text) as Partial<DrawnScreen> | null;
    if (!value || typeof value !== 'object') return null;
    const { url, context, html, at } = value;
    if (typeof url !== 'string' || typeof value.text !== 'string' || typeof context !== 'string') return null;
    if (typeof html !== 'string' || typeof at !== 'number') return null;
    return { url, text: value.text, context, html, at };
  } catch {
    return null;
  }
}

/** Keeps `html` as the drawing of `part` now; a record that does not fit is dropped. */
export function keepDrawnScreen(part: FirstPart, html: string, env: DrawingEnvironment): void {
  const screen = readFirstScreen(env.storage);
  try {
    if (!screen || screen.view !== part.view || part.text === undefined || html === '' || html.length > MAX_DRAWN_CHARS) {
      env.storage?.removeItem(DRAWN_SCREEN_KEY);
      return;
    }
    const record: DrawnScreen = { url: firstPartUrl(screen.ids), text: part.text, context: drawingContext(env), at: env.now().getTime(), html };
    env.storage?.setItem(DRAWN_SCREEN_KEY, JSON.stringify(record));
  } catch {
    // Full or refused storage: the next start draws with React alone.
    try {
      env.storage?.removeItem(DRAWN_SCREEN_KEY);
    } catch {
      // nothing kept either way
    }
  }
}

/**
 * The markup to put up now for the first part `part` (the answer to the remembered screen's read);
 * null when none is kept or anything it was drawn with differs.
 */
export async function drawnScreenFor(part: Promise<FirstPart | null>, env: DrawingEnvironment): Promise<string | null> {
  const record = readDrawnScreen(env.storage);
  const screen = readFirstScreen(env.storage);
  if (!record || !screen || record.url !== firstPartUrl(screen.ids) || record.context !== drawingContext(env)) return null;
  const first = await part;
  if (first?.text === undefined || first.text !== record.text) return null;
  // Checked again once the part is in: the day may have turned meanwhile.
  if (record.context !== drawingContext(env) || timePassedIn(first.text, record.at, env.now().getTime())) return null;
  return record.html;
}

/** The documents React has drawn in: a drawing put up late would lie over the live page. */
const drawnByReact = new WeakSet<Document>();

/**
 * Puts `html` up over the page's root: it fills the window and takes the pointer, with nothing to
 * act on. False, and nothing put up, once React has drawn the page.
 */
export function putUpDrawnScreen(html: string, doc: Document = document): boolean {
  if (drawnByReact.has(doc)) return false;
  const layer = doc.createElement('div');
  layer.id = DRAWN_SCREEN_ID;
  layer.setAttribute('aria-hidden', 'true');
  layer.style.cssText = 'position:fixed;inset:0;z-index:2147483647;overflow:hidden';
  layer.innerHTML = html;
  doc.body.appendChild(layer);
  return true;
}

/** Takes the drawn screen down, or keeps one from going up: React has drawn the page under it. */
export function takeDownDrawnScreen(doc: Document = document): void {
  drawnByReact.add(doc);
  doc.getElementById(DRAWN_SCREEN_ID)?.remove();
}
