// The title field: one line (typed or pasted line breaks are dropped), saved when it loses the
// focus; Enter ends the editing, Escape restores the stored title, and both give the focus back to
// the list's selected row. A raise of the store's title-focus counter focuses it with the whole
// text selected. Its text is kept by the shell as it is typed; a text brought back after a crash
// comes with the focus, the caret at its end.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { Task } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { focusHome } from '@/lib/focus-return';
import { draftNames, keepDraft } from '@/lib/kept-drafts';
import { titleInput, titleToSend } from '@/logic/detail-rules';
import { uiStore, useUi } from '@/store/ui-store';
import { endKeptDraft, type FieldDraft } from './drafts';
import { useTaskReset } from './shown-task';

export interface TitleFieldProps {
  task: Task;
  draft: FieldDraft;
  readOnly: boolean;
}

/**
 * The field as high as its wrapped lines, so that a long title shows whole while it is edited
 * (where the engine does not size a field to its content by itself).
 */
function fitHeight(field: HTMLTextAreaElement): void {
  field.style.height = 'auto';
  field.style.height = `${field.scrollHeight}px`;
}

/**
 * Home and End go to the start and the end of the title (one line, however it wraps), not of the
 * wrapped line the caret is on; with Shift they select to there.
 */
function jumpToEnd(event: KeyboardEvent<HTMLTextAreaElement>): void {
  if ((event.key !== 'Home' && event.key !== 'End') || event.ctrlKey || event.altKey || event.metaKey) return;
  event.preventDefault();
  const field = event.currentTarget;
  const end = event.key === 'End';
  if (!event.shiftKey) {
    const at = end ? field.value.length : 0;
    field.setSelectionRange(at, at);
  } else if (end) {
    field.setSelectionRange(field.selectionDirection === 'backward' ? field.selectionEnd : field.selectionStart, field.value.length, 'forward');
  } else {
    field.setSelectionRange(0, field.selectionDirection === 'backward' ? field.selectionEnd : field.selectionStart, 'backward');
  }
}

export function TitleField({ task, draft, readOnly }: TitleFieldProps) {
  const [text, setText] = useState(draft.text);
  useTaskReset(() => setText(draft.text));
  const field = useRef<HTMLTextAreaElement>(null);
  const focusTitle = useUi((s) => s.focusTitle);
  const seenCounter = useRef(focusTitle);
  const draftName = draftNames.title(task.id);

  useEffect(() => {
    if (!draft.restored || !field.current) return;
    draft.restored = false;
    const end = field.current.value.length;
    field.current.focus();
    field.current.setSelectionRange(end, end);
    // The shell learns the field has its text back (and keeps it on).
    keepDraft(draftNames.title(task.id), draft.text);
  }, [draft, task.id]);

  useEffect(() => {
    if (!draft.focused) {
      setText(task.summary);
      draft.text = task.summary;
    }
  }, [task.summary, draft]);

  // Asked for the selected task: while the pane still shows the one before (it follows a new
  // selection in a render of its own), the request waits for the pane to show it.
  useEffect(() => {
    if (focusTitle === seenCounter.current || uiStore.getState().selectedId !== task.id) return;
    seenCounter.current = focusTitle;
    field.current?.focus();
    field.current?.select();
  }, [focusTitle, task.id]);

  useLayoutEffect(() => {
    if (field.current) fitHeight(field.current);
  }, [text]);
  useEffect(() => {
    const node = field.current;
    if (!node || typeof ResizeObserver === 'undefined') return;
    // A new width wraps the title anew.
    let width = node.clientWidth;
    const observer = new ResizeObserver(() => {
      if (node.clientWidth === width) return;
      width = node.clientWidth;
      fitHeight(node);
    });
    observer.observe(node);
    return () => observer.disconnect();
  }, []);

  const change = (value: string) => {
    const line = titleInput(value);
    draft.text = line;
    setText(line);
    keepDraft(draftName, line);
  };

  return (
    <textarea
      ref={field}
      aria-label="Title"
      placeholder="Task title"
      rows={1}
      readOnly={readOnly}
      value={text}
      data-slot="detail-title"
      className={cn(
        'min-w-0 flex-1 resize-none rounded-sm border-none bg-transparent p-0 text-lg font-semibold outline-none [field-sizing:content] placeholder:text-muted-foreground',
        'focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background',
        task.completed && 'text-muted-foreground line-through',
      )}
      onChange={(e) => change(e.target.value)}
      onFocus={() => {
        draft.focused = true;
      }}
      onBlur={() => {
        if (!draft.focused) return;
        draft.focused = false;
        const stored = uiStore.getState().tasks[task.id]?.summary ?? task.summary;
        const summary = titleToSend(draft.text, stored);
        if (summary === null) {
          draft.text = stored;
          setText(stored);
          keepDraft(draftName, null);
          return;
        }
        endKeptDraft(draftName, draft, uiStore.getState().updateTask(task.id, { summary }));
      }}
      onKeyDown={(e) => {
        jumpToEnd(e);
        if (e.key === 'Enter') {
          e.preventDefault();
          e.currentTarget.blur();
          focusHome();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          const stored = uiStore.getState().tasks[task.id]?.summary ?? task.summary;
          draft.text = stored;
          setText(stored);
          draft.focused = false;
          keepDraft(draftName, null);
          e.currentTarget.blur();
          focusHome();
        }
      }}
    />
  );
}
