// The browser's context menu is offered only in text fields.

/** Suppresses the context menu outside input and textarea elements; answers the function that ends it. */
export function suppressContextMenu(target: Document): () => void {
  const onMenu = (event: Event) => {
    const element = event.target instanceof Element ? event.target : null;
    if (element?.closest('input, textarea')) return;
    event.preventDefault();
  };
  target.addEventListener('contextmenu', onMenu);
  return () => target.removeEventListener('contextmenu', onMenu);
}
