// Where the add bar stands above the rows (not in a read-only list's view). The add bar itself is
// built with the sidebar, palette and list dialog; until then this place draws nothing.
export function AddBarSlot() {
  return null;
}
