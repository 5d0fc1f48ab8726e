// The command palette (Ctrl+K, Ctrl+P): tasks containing the input, places to go, commands.
// Filtering is the palette's own contains-test; the list component's fuzzy filter is off.
import { useMemo, useRef, useState } from 'react';
import { Check } from 'lucide-react';
import { Dialog as DialogPrimitive } from 'radix-ui';
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList, CommandShortcut } from '@/components/ui/command';
import { modalClass, overlayClass, useFocusReturn } from '@/components/ui/dialog';
import { focusHome, focusIsLost } from '@/lib/focus-return';
import { cn } from '@/lib/cn';
import { tagCounts } from '@/logic/views';
import { uiStore, useUi } from '@/store/ui-store';
import { useTheme } from '@/theme/use-theme';
import { labelMatches, paletteTasks } from './palette-items';
import { commandEntries, goToEntries, type PaletteEntry } from './palette-commands';
import { PaletteTaskItem } from './PaletteTaskItem';
import { taskValues } from '@/store/task-values';

function EntryItem({ entry, choose }: { entry: PaletteEntry; choose(run: () => void): void }) {
  return (
    <CommandItem value={entry.key} aria-checked={entry.checked} onSelect={() => choose(entry.run)}>
      {entry.icon}
      <span>{entry.label}</span>
      {entry.checked && <Check aria-hidden className="ml-auto" />}
      {entry.shortcut && <CommandShortcut className={cn(entry.checked && 'ml-0')}>{entry.shortcut}</CommandShortcut>}
    </CommandItem>
  );
}

export function CommandPalette() {
  const open = useUi((s) => s.paletteOpen);
  // The tasks are read only while the palette is open: closed, it is not drawn again at each change of them.
  const tasks = useUi((s) => (s.paletteOpen ? s.tasks : null));
  const lists = useUi((s) => s.lists);
  const savedSearches = useUi((s) => s.savedSearches);
  // The commands' check marks show these states: the palette is drawn again when they change.
  useUi((s) => s.showCompleted);
  useTheme();
  const [input, setInput] = useState('');
  const store = uiStore.getState;

  const all = useMemo(() => (tasks === null ? [] : taskValues(tasks)), [tasks]);
  const listsById = useMemo(() => new Map(lists.map((l) => [l.id, l])), [lists]);
  const found = useMemo(() => (open ? paletteTasks(all, input) : []), [open, all, input]);
  const goTo = goToEntries({
    lists,
    savedSearches,
    tags: open ? tagCounts(all, new Date()).map((t) => t.tag) : [],
    setView: (view) => store().setView(view),
  }).filter((e) => labelMatches(e.label, input));
  const commands = commandEntries().filter((e) => labelMatches(e.label, input));

  const setOpen = (next: boolean) => {
    if (!next) setInput('');
    store().setPaletteOpen(next);
  };
  // Closed, the palette gives the focus back to what had it, unless what was chosen took it (a
  // field it asked for); after a task was chosen, to the list box that shows it selected.
  const taskChosen = useRef(false);
  const focusReturn = useFocusReturn({
    onCloseAutoFocus(event) {
      if (!focusIsLost()) event.preventDefault();
      else if (taskChosen.current) {
        event.preventDefault();
        focusHome();
      }
      taskChosen.current = false;
    },
  });
  const choose = (run: () => void, task = false) => {
    taskChosen.current = task;
    setOpen(false);
    run();
  };
  const now = new Date();

  return (
    <DialogPrimitive.Root open={open} onOpenChange={setOpen}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay className={overlayClass} />
        <DialogPrimitive.Content data-slot="command-palette" {...focusReturn} className={cn(modalClass, 'top-[20%] translate-y-0 overflow-hidden p-0')}>
          <DialogPrimitive.Title className="sr-only">Command palette</DialogPrimitive.Title>
          <DialogPrimitive.Description className="sr-only">Search tasks and run commands</DialogPrimitive.Description>
          <Command shouldFilter={false}>
            <CommandInput placeholder="Search tasks or type a command…" value={input} onValueChange={setInput} />
            <CommandList className="max-h-[420px]">
              <CommandEmpty>Nothing found.</CommandEmpty>
              {found.length > 0 && (
                <CommandGroup heading="Tasks">
                  {found.map((t) => (
                    <PaletteTaskItem key={t.id} task={t} list={listsById.get(t.listId)} now={now} onChoose={() => choose(() => store().openTask(t.id), true)} />
                  ))}
                </CommandGroup>
              )}
              {goTo.length > 0 && (
                <CommandGroup heading="Go to">
                  {goTo.map((e) => (
                    <EntryItem key={e.key} entry={e} choose={choose} />
                  ))}
                </CommandGroup>
              )}
              {commands.length > 0 && (
                <CommandGroup heading="Commands">
                  {commands.map((e) => (
                    <EntryItem key={e.key} entry={e} choose={choose} />
                  ))}
                </CommandGroup>
              )}
            </CommandList>
          </Command>
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}
