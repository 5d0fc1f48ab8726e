// The main window's first screen at start: the page remembers which tasks its list showed on top
// (the view and the ids of about one screen of rows), and at the next start reads just those, as
// the store holds them now, to draw that screen before the whole snapshot has crossed and been parsed.
import type { Snapshot } from './records';
import { looksLikeSnapshot } from './snapshot-read';

/** Where the program serves the lists, the revision and the asked tasks (with their subtasks). */
export const FIRST_PART_PATH = '/data/first.json';

/** The local storage key of the remembered first screen (beside the view preferences' keys). */
export const FIRST_SCREEN_KEY = 'quorvel-first-screen';

/** Rows remembered: more than a tall window shows, so the first screen is whole. */
export const FIRST_SCREEN_ROWS = 60;

/** The most ids a first part asks for (the program refuses more than twice as many). */
export const MAX_FIRST_IDS = 100;

/** Longest id remembered (the program refuses longer ones). */
const MAX_ID_LENGTH = 1024;

/** Which tasks the list of `view` showed on top, in order. */
export interface FirstScreen {
  view: string;
  ids: string[];
}

/** What the first part brings: the view it was remembered for, and the store's state of its tasks. */
export interface FirstPart {
  view: string;
  snapshot: Snapshot;
  /** The answer's text as it came: the same text means the same state of the same tasks. */
  text?: string;
}

/** The page's local storage, or undefined when the engine refuses it. */
function pageStorage(): Storage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}

function isId(value: unknown): value is string {
  return typeof value === 'string' && value !== '' && value.length <= MAX_ID_LENGTH;
}

/** The remembered first screen; null when there is none, it does not read or names no task. */
export function readFirstScreen(storage: Storage | undefined = pageStorage()): FirstScreen | null {
  try {
    const text = storage?.getItem(FIRST_SCREEN_KEY);
    if (text == null) return null;
    const value: unknown = JSON.parse(text);
    if (typeof value !== 'object' || value === null) return null;
    const { view, ids } = value as Record<string, unknown>;
    if (typeof view !== 'string' || view === '' || !Array.isArray(ids) || ids.length === 0 || ids.length > MAX_FIRST_IDS) return null;
    if (!ids.every(isId)) return null;
    return { view, ids: ids as string[] };
  } catch {
    return null;
  }
}

/** Remembers the first screen of `view`; its ids beyond the bound and overlong ones are left out. */
export function writeFirstScreen(screen: FirstScreen, storage: Storage | undefined = pageStorage()): void {
  const ids = screen.ids.filter(isId).slice(0, MAX_FIRST_IDS);
  const text = JSON.stringify({ view: screen.view, ids });
  try {
    if (storage?.getItem(FIRST_SCREEN_KEY) !== text) storage?.setItem(FIRST_SCREEN_KEY, text);
  } catch {
    // Full or refused storage: the next start reads the whole snapshot first, as without a record.
  }
}

/** The first part's address for these ids: each one escaped, joined by commas. */
export function firstPartUrl(ids: readonly string[]): string {
  return `${FIRST_PART_PATH}?ids=${ids.map(encodeURIComponent).join(',')}`;
}

/** The first part as the program serves it; null when the read fails or its text is no snapshot. */
export async function readFirstPart(screen: FirstScreen, load: typeof fetch = (...args) => fetch(...args)): Promise<FirstPart | null> {
  try {
    const response = await load(firstPartUrl(screen.ids), { cache: 'no-store' });
    if (!response.ok) return null;
    const text = await response.text();
    const value: unknown = JSON.parse(text);
    return looksLikeSnapshot(value) ? { view: screen.view, snapshot: value, text } : null;
  } catch {
    return null;
  }
}

export interface EarlyFirstPart {
  /** Reads the first part of the remembered screen now; false when none is remembered. */
  ask(): boolean;
  /** The asked read's answer, once; null when none was asked or it failed. */
  read(): Promise<FirstPart | null>;
  /** The asked read's answer without taking it; null when none is asked or it was taken. */
  peek(): Promise<FirstPart | null>;
}

export function earlyFirstPart(
  remembered: () => FirstScreen | null,
  load: (screen: FirstScreen) => Promise<FirstPart | null>,
): EarlyFirstPart {
  let early: Promise<FirstPart | null> | null = null;
  return {
    ask() {
      const screen = early ? null : remembered();
      if (screen) early = load(screen);
      return early !== null;
    },
    read() {
      const answer = early ?? Promise.resolve(null);
      early = Promise.resolve(null);
      return answer;
    },
    peek() {
      return early ?? Promise.resolve(null);
    },
  };
}

/** The page's own. */
export const pageFirstPart: EarlyFirstPart = earlyFirstPart(
  () => readFirstScreen(),
  (screen) => readFirstPart(screen),
);
