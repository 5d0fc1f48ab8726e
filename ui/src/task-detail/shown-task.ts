// The task the detail pane shows, for the fields that keep editing state of their own: the pane's
// elements stay on the page from one task to the next, so each such field starts afresh itself.
import { createContext, useContext, useState } from 'react';

/** The id of the task the pane's body shows. */
export const ShownTask = createContext<string | null>(null);

/**
 * Calls `reset` in the render where the pane goes to another task (setting state there, as React
 * resets state on a new prop): no handler drawn for the new task holds the last one's editing state.
 */
export function useTaskReset(reset: () => void): void {
  const id = useContext(ShownTask);
  const [seen, setSeen] = useState(id);
  if (seen !== id) {
    setSeen(id);
    reset();
  }
}
