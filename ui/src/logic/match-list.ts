// Which task list a name typed after "@" designates.
const SEPARATORS = /[-_.]/g;

function typedForm(name: string): string {
  return name.toLowerCase().replace(SEPARATORS, ' ');
}

function squeezed(name: string): string {
  return name.toLowerCase().replace(/[\s\-_.]/g, '');
}

/** The first list (in the given order) that the typed name designates, or null. */
export function matchList<L extends { name: string }>(name: string | null | undefined, lists: readonly L[]): L | null {
  if (!name) return null;
  const typed = typedForm(name);
  const typedSqueezed = squeezed(name);
  const passes: ((list: L) => boolean)[] = [
    (l) => l.name.toLowerCase() === typed,
    (l) => l.name.toLowerCase().startsWith(typed),
    (l) => squeezed(l.name).startsWith(typedSqueezed),
    (l) => l.name.toLowerCase().includes(typed),
  ];
  for (const fits of passes) {
    const found = lists.find(fits);
    if (found) return found;
  }
  return null;
}
