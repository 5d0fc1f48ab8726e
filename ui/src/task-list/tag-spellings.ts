// The one spelling each tag is shown with in the rows, the sidebar's (see `tagCounts`), by its
// lower-case form. Rows read it from the list screen, which works it out once for all of them.
import { createContext, useContext, useMemo } from 'react';

export type TagSpellings = ReadonlyMap<string, string>;

export const TagSpellingsContext = createContext<TagSpellings>(new Map());

/** The spellings of the tags as the sidebar shows them; the same map while they stay the same. */
export function useTagSpellingMap(tags: readonly { tag: string }[]): TagSpellings {
  const key = tags.map((t) => t.tag).join('\u0000');
  return useMemo(() => new Map(key === '' ? [] : key.split('\u0000').map((tag) => [tag.toLowerCase(), tag])), [key]);
}

export function useTagSpellings(): TagSpellings {
  return useContext(TagSpellingsContext);
}
