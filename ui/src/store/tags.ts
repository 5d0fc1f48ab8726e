// Renaming and removing a tag on a task's categories; tags compare ignoring letter case.

export function sameTag(a: string, b: string): boolean {
  return a.toLowerCase() === b.toLowerCase();
}

/** The new name as typed: trimmed, then one leading "#" removed. */
export function tagNameOf(typed: string): string {
  const trimmed = typed.trim();
  return trimmed.startsWith('#') ? trimmed.slice(1) : trimmed;
}

/** The old tag becomes the new name; a category equal to one already kept is dropped, so the first spelling stays. */
export function renamedCategories(categories: readonly string[], oldTag: string, name: string): string[] {
  const out: string[] = [];
  for (const category of categories) {
    const value = sameTag(category, oldTag) ? name : category;
    if (!out.some((kept) => sameTag(kept, value))) out.push(value);
  }
  return out;
}

export function withoutTag(categories: readonly string[], tag: string): string[] {
  return categories.filter((c) => !sameTag(c, tag));
}
