// Creating a task list, or renaming and recolouring one. A refusal keeps the dialog open.
import { useState } from 'react';
import { Check, LoaderCircle } from 'lucide-react';
import type { TaskList } from '@/bridge/records';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Input } from '@/components/ui/input';
import { Label } from '@/components/ui/label';
import { showErrorToast } from '@/lib/toast';
import { cn } from '@/lib/cn';
import { messageOf } from '@/store/context';
import { uiStore, useUi } from '@/store/ui-store';
import { colorNames, initialColor, listColors } from './dialog-rules';

function ListForm({ list }: { list: TaskList | null }) {
  const [name, setName] = useState(list?.name ?? '');
  const [color, setColor] = useState(() => initialColor(list, Math.random));
  const [busy, setBusy] = useState(false);
  const startColor = useState(color)[0];
  const trimmed = name.trim();

  const submit = async () => {
    if (trimmed === '' || busy) return;
    setBusy(true);
    const store = uiStore.getState();
    try {
      if (list === null) await store.createList(trimmed, color);
      else await store.updateList(list.id, trimmed === list.name ? null : trimmed, color === startColor ? null : color);
      store.setListDialog(null);
    } catch (error) {
      showErrorToast(messageOf(error));
      setBusy(false);
    }
  };

  return (
    <form
      className="grid gap-4"
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <div className="grid gap-2">
        <Label htmlFor="list-name">Name</Label>
        <Input id="list-name" autoFocus placeholder="e.g. Groceries" value={name} onChange={(e) => setName(e.target.value)} />
      </div>
      <div className="grid gap-2">
        <Label id="list-color">Color</Label>
        <div role="group" aria-labelledby="list-color" className="flex flex-wrap gap-2">
          {listColors.map((c) => (
            <button
              key={c}
              type="button"
              aria-label={colorNames[c]}
              aria-pressed={color.toUpperCase() === c}
              className={cn('flex size-7 items-center justify-center rounded-full text-white', color.toUpperCase() === c && 'ring-2 ring-ring ring-offset-2 ring-offset-background')}
              style={{ backgroundColor: c }}
              onClick={() => setColor(c)}
            >
              {color.toUpperCase() === c && <Check className="size-4" />}
            </button>
          ))}
        </div>
      </div>
      <DialogFooter>
        <Button type="button" variant="outline" onClick={() => uiStore.getState().setListDialog(null)}>
          Cancel
        </Button>
        <Button type="submit" disabled={trimmed === '' || busy}>
          {busy && <LoaderCircle className="animate-spin" />}
          {list === null ? 'Create list' : 'Save'}
        </Button>
      </DialogFooter>
    </form>
  );
}

export function ListDialog() {
  const state = useUi((s) => s.listDialog);
  const list = state?.mode === 'edit' ? state.list : null;
  return (
    <Dialog open={state !== null} onOpenChange={(open) => !open && uiStore.getState().setListDialog(null)}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{list === null ? 'New list' : 'Edit list'}</DialogTitle>
          <DialogDescription>{list === null ? 'Creates a new task calendar on your Baikal server.' : 'Changes are saved to your Baikal server.'}</DialogDescription>
        </DialogHeader>
        {state !== null && <ListForm key={list?.id ?? 'new'} list={list} />}
      </DialogContent>
    </Dialog>
  );
}
