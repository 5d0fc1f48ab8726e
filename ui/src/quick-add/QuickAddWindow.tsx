// The quick-add window: one line typed into a small always-ready window becomes a task in the list
// the line names or the one chosen in the footer. The page lives while the window is hidden; each
// showing starts with an empty line and freshly loaded lists. The line is kept by the shell as it is
// typed: a page loaded again after a crash puts it back.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Check, Plus } from 'lucide-react';
import { backendApi } from '@/bridge/backend-api';
import { errorOf, listenBackend } from '@/bridge/backend';
import { readListsSnapshot } from '@/bridge/lists-read';
import type { TaskList } from '@/bridge/records';
import { signalReady } from '@/bridge/ready';
import { shellBridge } from '@/bridge/shell';
import { draftNames, keepDraft, readKeptDrafts } from '@/lib/kept-drafts';
import { readPref, writePref } from '@/lib/prefs';
import { parseQuickAdd } from '@/logic/quick-add';
import { useTheme } from '@/theme/use-theme';
import { QuickAddBadges } from './QuickAddBadges';
import { QuickAddFooter } from './QuickAddFooter';
import { chooseSelection, quickAddTarget, quickAddTask, writableLists } from './quick-add-rules';

export const QUICK_ADD_PLACEHOLDER = 'New task — e.g. Buy stamps tomorrow 3pm !1 #work @personal';

/** How long the confirmation shows before the window hides after an add with Enter. */
const HIDE_AFTER_MS = 350;

interface Catalog {
  lists: TaskList[];
  selected: string | null;
}

/** Hides the window; outside the program there is no window to hide. */
function hideWindow(): void {
  if (shellBridge()) backendApi.hideQuickAdd().catch(() => {});
}

export function QuickAddWindow() {
  useTheme();
  const [catalog, setCatalog] = useState<Catalog>({ lists: [], selected: null });
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [confirmation, setConfirmation] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const busyNow = useRef(false);
  const hideTimer = useRef<number | undefined>(undefined);
  const loadCount = useRef(0);
  // The line the shell kept from before a crash, until the box shows it.
  const restoredLine = useRef<string | null>(null);

  const load = useCallback(async () => {
    const load = ++loadCount.current;
    // The snapshot without its tasks: the lists are all this window takes from it.
    const snapshot = await readListsSnapshot(() => backendApi.getSnapshot()).catch(() => null);
    // An older load that answers late never overwrites a newer one.
    if (load !== loadCount.current) return;
    const lists = writableLists(snapshot);
    setCatalog((prev) => ({ lists, selected: chooseSelection(lists, prev.selected, readPref<unknown>('default-list', null)) }));
  }, []);

  const open = useRef(() => {});
  open.current = () => {
    // The window was just opened again: a hide still pending from the last add must not close it.
    window.clearTimeout(hideTimer.current);
    setText('');
    keepDraft(draftNames.quickAdd, null);
    setConfirmation(null);
    setError(null);
    void load();
    requestAnimationFrame(() => field.current?.focus());
  };

  useEffect(() => {
    let ended = false;
    let unlisten: (() => void) | undefined;
    listenBackend('quick-add-open', () => open.current()).then(
      (end) => (ended ? end() : (unlisten = end)),
      () => {},
    );
    void readKeptDrafts().then((kept) => {
      const line = kept[draftNames.quickAdd];
      if (ended || line === undefined) return;
      restoredLine.current = line;
      setText((typed) => (typed === '' ? line : typed));
    });
    void load().then(() => {
      if (!ended) signalReady();
    });
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      hideWindow();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      ended = true;
      unlisten?.();
      window.removeEventListener('keydown', onKey);
      window.clearTimeout(hideTimer.current);
    };
  }, [load]);

  // Once the line kept from before a crash shows, the shell learns the box has it back.
  useEffect(() => {
    if (restoredLine.current === null || restoredLine.current !== text) return;
    restoredLine.current = null;
    keepDraft(draftNames.quickAdd, text);
  }, [text]);

  // Parsed once per text; relative days count from when the line was typed.
  const fields = useMemo(() => parseQuickAdd(text, new Date()), [text]);
  const target = quickAddTarget(fields.list, catalog.lists, catalog.selected);

  const add = async (stay: boolean) => {
    const list = target.list;
    if (busyNow.current || fields.summary.trim() === '' || !list) return;
    busyNow.current = true;
    setBusy(true);
    setError(null);
    try {
      await backendApi.createTask(list.id, quickAddTask(fields));
      setText('');
      keepDraft(draftNames.quickAdd, null);
      setConfirmation(`Added to ${list.name}`);
      if (!stay) {
        window.clearTimeout(hideTimer.current);
        hideTimer.current = window.setTimeout(hideWindow, HIDE_AFTER_MS);
      }
    } catch (rejection) {
      setError(errorOf(rejection).message);
    } finally {
      busyNow.current = false;
      setBusy(false);
    }
  };

  const select = (id: string) => {
    setCatalog((prev) => ({ ...prev, selected: id }));
    writePref('default-list', id);
    field.current?.focus();
  };

  const confirmed = text === '' && confirmation !== null;
  const Icon = confirmed ? Check : Plus;
  return (
    // A raised box with a clear edge: it stands over whatever window lies behind it, light or dark.
    <div
      data-root="quick-add"
      className="flex h-full flex-col gap-1.5 border border-foreground/25 bg-popover px-3 py-2.5 text-popover-foreground shadow-[inset_0_1px_0_rgb(255_255_255/0.06),inset_0_-10px_24px_-12px_rgb(0_0_0/0.35)]"
    >
      <div className="flex items-center gap-2">
        <Icon aria-hidden data-icon={confirmed ? 'check' : 'plus'} className="size-5 shrink-0 text-muted-foreground" />
        <input
          ref={field}
          autoFocus
          aria-label="New task"
          aria-busy={busy}
          value={text}
          placeholder={confirmed ? confirmation : QUICK_ADD_PLACEHOLDER}
          spellCheck={false}
          className="min-w-0 flex-1 bg-transparent text-lg outline-none placeholder:text-muted-foreground"
          onChange={(e) => {
            setText(e.target.value);
            restoredLine.current = null;
            keepDraft(draftNames.quickAdd, e.target.value);
            setConfirmation(null);
          }}
          onKeyDown={(e) => {
            if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
            e.preventDefault();
            void add(e.shiftKey);
          }}
        />
      </div>
      <QuickAddBadges fields={fields} matched={target.matched} error={error} />
      <QuickAddFooter lists={catalog.lists} target={target.list} locked={target.matched !== null} onSelect={select} />
    </div>
  );
}
