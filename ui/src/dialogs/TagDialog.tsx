// Renaming a tag on every task that carries it.
import { useMemo, useState } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Input } from '@/components/ui/input';
import { uiStore, useUi } from '@/store/ui-store';
import { tagDialogDescription, typedTagName } from './dialog-rules';
import { taskValues } from '@/store/task-values';

function TagForm({ tag }: { tag: string }) {
  const [text, setText] = useState(tag);
  const name = typedTagName(text);
  const disabled = name === '' || name === tag;
  return (
    <form
      className="grid gap-4"
      onSubmit={(e) => {
        e.preventDefault();
        if (disabled) return;
        const store = uiStore.getState();
        store.setTagDialog(null);
        void store.renameTag(tag, name);
      }}
    >
      <Input aria-label="New tag name" autoFocus value={text} onChange={(e) => setText(e.target.value)} />
      <DialogFooter>
        <Button type="button" variant="outline" onClick={() => uiStore.getState().setTagDialog(null)}>
          Cancel
        </Button>
        <Button type="submit" disabled={disabled}>
          Rename
        </Button>
      </DialogFooter>
    </form>
  );
}

export function TagDialog() {
  const tag = useUi((s) => s.tagDialog);
  // Read only while the dialog is open: closed, it is not drawn again at each change of the tasks.
  const tasks = useUi((s) => (s.tagDialog === null ? null : s.tasks));
  const description = useMemo(() => (tag === null || tasks === null ? '' : tagDialogDescription(taskValues(tasks), tag)), [tasks, tag]);
  return (
    <Dialog open={tag !== null} onOpenChange={(open) => !open && uiStore.getState().setTagDialog(null)}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{`Rename #${tag ?? ''}`}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        {tag !== null && <TagForm key={tag} tag={tag} />}
      </DialogContent>
    </Dialog>
  );
}
