// The notes: rendered in view mode (a click or Enter edits, boxes tick in place), a text field in
// edit mode that saves 800 ms after the last change and at once when it loses the focus. Its text
// is kept by the shell as it is typed; a text brought back after a crash is saved as typing would.
import { useEffect, useRef, useState } from 'react';
import type { Task } from '@/bridge/records';
import { Textarea } from '@/components/ui/textarea';
import { draftNames, keepDraft } from '@/lib/kept-drafts';
import { notesToSend } from '@/logic/detail-rules';
import { toggleChecklistLine } from '@/logic/notes-markdown';
import { NotesMarkdown } from '@/notes/NotesMarkdown';
import { uiStore } from '@/store/ui-store';
import { endKeptDraft, type PaneDrafts } from './drafts';
import { useTaskReset } from './shown-task';

export const NOTES_SAVE_MS = 800;
const HINT = '**bold** · _italic_ · - list · - [ ] checklist · [link](https://…)';

export interface NotesFieldProps {
  task: Task;
  draft: PaneDrafts;
  readOnly: boolean;
}

export function NotesField({ task, draft, readOnly }: NotesFieldProps) {
  const notes = draft.notes;
  const [text, setText] = useState(notes.text);
  const [mode, setMode] = useState<'view' | 'edit'>(notes.restored ? 'edit' : 'view');
  const field = useRef<HTMLTextAreaElement>(null);
  const caretToEnd = useRef(notes.restored === true && draft.title.restored !== true);
  useTaskReset(() => {
    setText(notes.text);
    setMode(notes.restored ? 'edit' : 'view');
    caretToEnd.current = notes.restored === true && draft.title.restored !== true;
  });
  const draftName = draftNames.notes(task.id);

  useEffect(() => {
    if (!notes.focused) {
      setText(task.description);
      notes.text = task.description;
    }
  }, [task.description, notes]);

  useEffect(() => {
    if (mode !== 'edit' || !caretToEnd.current || !field.current) return;
    caretToEnd.current = false;
    const end = field.current.value.length;
    field.current.focus();
    field.current.setSelectionRange(end, end);
  }, [mode]);

  const cancelTimer = () => {
    if (draft.notesTimer !== null) window.clearTimeout(draft.notesTimer);
    draft.notesTimer = null;
  };

  const save = () => {
    cancelTimer();
    const stored = uiStore.getState().tasks[task.id]?.description ?? task.description;
    const description = notesToSend(notes.text, stored);
    endKeptDraft(draftName, notes, description === undefined ? null : uiStore.getState().updateTask(task.id, { description }));
  };

  // A text brought back after a crash is sent at once, as its timer would have sent it.
  useEffect(() => {
    if (!notes.restored) return;
    notes.restored = false;
    const stored = uiStore.getState().tasks[task.id]?.description;
    const description = stored === undefined ? undefined : notesToSend(notes.text, stored);
    endKeptDraft(draftNames.notes(task.id), notes, description === undefined ? null : uiStore.getState().updateTask(task.id, { description }));
  }, [notes, task.id]);

  const edit = () => {
    if (readOnly) return;
    caretToEnd.current = true;
    setMode('edit');
  };

  if (mode === 'view' && task.description.trim() !== '' && !notes.focused) {
    return (
      <div
        role="button"
        tabIndex={0}
        aria-label="Notes (click to edit)"
        data-slot="notes-view"
        className="mt-4 min-h-9 cursor-text rounded-md px-2 py-1 hover:bg-accent/50"
        onClick={edit}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && e.target === e.currentTarget) {
            e.preventDefault();
            edit();
          }
        }}
      >
        <NotesMarkdown
          source={task.description}
          readOnly={readOnly}
          onToggle={(line) => void uiStore.getState().updateTask(task.id, { description: toggleChecklistLine(task.description, line) })}
        />
      </div>
    );
  }

  return (
    <div className="mt-4">
      <Textarea
        ref={field}
        aria-label="Notes"
        placeholder="Add notes"
        readOnly={readOnly}
        value={text}
        className="min-h-24"
        onFocus={() => {
          if (readOnly) return;
          notes.focused = true;
          setMode('edit');
        }}
        onChange={(e) => {
          notes.text = e.target.value;
          setText(e.target.value);
          keepDraft(draftName, e.target.value);
          cancelTimer();
          draft.notesTimer = window.setTimeout(save, NOTES_SAVE_MS);
        }}
        onBlur={() => {
          if (!notes.focused) return;
          notes.focused = false;
          save();
          setMode('view');
        }}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            e.currentTarget.blur();
          }
        }}
      />
      {mode === 'edit' && <p className="mt-1 text-xs text-muted-foreground">{HINT}</p>}
    </div>
  );
}
