// The title field: one line (typed or pasted line breaks are dropped), saved when it loses the
// focus; Enter ends the editing, Escape restores the stored title. A raise of the store's
// title-focus counter focuses it with the whole text selected. Its text is kept by the shell as it
// is typed; a text brought back after a crash comes with the focus, the caret at its end.
import { useEffect, useRef, useState } from 'react';
import type { Task } from '@/bridge/records';
import { cn } from '@/lib/cn';
import { draftNames, keepDraft } from '@/lib/kept-drafts';
import { titleInput, titleToSend } from '@/logic/detail-rules';
import { uiStore, useUi } from '@/store/ui-store';
import { endKeptDraft, type FieldDraft } from './drafts';

export interface TitleFieldProps {
  task: Task;
  draft: FieldDraft;
  readOnly: boolean;
}

export function TitleField({ task, draft, readOnly }: TitleFieldProps) {
  const [text, setText] = useState(draft.text);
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

  useEffect(() => {
    if (focusTitle === seenCounter.current) return;
    seenCounter.current = focusTitle;
    field.current?.focus();
    field.current?.select();
  }, [focusTitle]);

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
        'min-w-0 flex-1 resize-none border-none bg-transparent p-0 text-lg font-semibold outline-none [field-sizing:content] placeholder:text-muted-foreground',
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
        if (e.key === 'Enter') {
          e.preventDefault();
          e.currentTarget.blur();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          const stored = uiStore.getState().tasks[task.id]?.summary ?? task.summary;
          draft.text = stored;
          setText(stored);
          draft.focused = false;
          keepDraft(draftName, null);
          e.currentTarget.blur();
        }
      }}
    />
  );
}
