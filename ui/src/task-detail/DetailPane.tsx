// The detail pane's contents for a task: its header and its editing body, beside the list on wide
// windows, over the whole window on narrow ones. Beside the list, Escape on a control of the pane
// gives the focus back to the list's selected row (a field's own Escape, or a menu's, comes first).
// The pane follows a new selection in a render of its own; a click into it before then acts on the
// task it shows, which becomes the selected one again, so that the pane does not change task under
// the user's hands (ending the field's editing, and sending the next keys to the list's one-key
// commands).
import type { Task } from '@/bridge/records';
import { isInLayer } from '@/keyboard/use-key-bindings';
import { cn } from '@/lib/cn';
import { focusHome } from '@/lib/focus-return';
import { uiStore } from '@/store/ui-store';
import { DetailBody } from './DetailBody';
import { DetailHeader } from './DetailHeader';
import { ShownTask } from './shown-task';

/** Selects the task the pane shows, where the selection has moved on and the pane not yet. */
function keepShownTask(id: string): void {
  const state = uiStore.getState();
  if (state.selectedId !== id && state.tasks[id] !== undefined) state.select(id);
}

export function DetailPane({ task, narrow }: { task: Task; narrow: boolean }) {
  return (
    // Contained: its size never comes from what it shows, so a new task laid out in it lays out the
    // pane alone and repaints only what changed in it, never the list beside it.
    <section
      aria-label="Task details"
      data-slot="task-detail"
      className={cn('flex flex-col bg-background [contain:strict]', narrow ? 'fixed inset-0 z-30' : 'h-full w-[360px] shrink-0 border-l')}
      onPointerDownCapture={() => keepShownTask(task.id)}
      onKeyDown={(e) => {
        if (narrow || e.key !== 'Escape' || e.defaultPrevented || e.nativeEvent.isComposing || isInLayer(e.target)) return;
        e.preventDefault();
        focusHome();
      }}
    >
      <ShownTask value={task.id}>
        <DetailHeader task={task} narrow={narrow} />
        <DetailBody task={task} />
      </ShownTask>
    </section>
  );
}
