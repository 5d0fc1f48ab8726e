// The add bar: one typed line becomes a task in the list the line, the view or the picker names,
// with the defaults the view implies. A refused task gives its line back to the field.
import { memo, useEffect, useRef, useState } from 'react';
import { Plus } from 'lucide-react';
import { Kbd } from '@/components/ui/kbd';
import { cn } from '@/lib/cn';
import { focusHome } from '@/lib/focus-return';
import { showToast } from '@/lib/toast';
import { inputClass } from '@/components/ui/input';
import { writePref } from '@/lib/prefs';
import { parseQuickAdd } from '@/logic/quick-add';
import { viewPart } from '@/logic/views';
import { uiStore, useUi } from '@/store/ui-store';
import { addBarTarget, addBarTask, addedElsewhereText, parseFoundMore, shownInView } from './add-bar-rules';
import { AddBarChips } from './AddBarChips';
import { AddBarListPicker } from './AddBarListPicker';

export interface AddBarProps {
  /** The day new tasks are due on unless the line says otherwise ("yyyy-MM-dd"). */
  dueOn?: string;
}

/** The examples the focused field offers, longest first: it shows the longest that fits whole. */
const EXAMPLES = [
  'e.g. Pay rent tomorrow 9am !1 #home @personal every month',
  'e.g. Pay rent tomorrow 9am !1 #home @personal',
  'e.g. Pay rent tomorrow 9am !1 #home',
  'e.g. Pay rent tomorrow 9am',
  'e.g. Pay rent tomorrow',
];

let measure: CanvasRenderingContext2D | null = null;

/** The longest example that fits in the field as it is drawn now. */
function fittingExample(input: HTMLInputElement): string {
  measure ??= document.createElement('canvas').getContext('2d');
  if (!measure) return EXAMPLES.at(-1)!;
  const style = getComputedStyle(input);
  measure.font = style.font;
  const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  return EXAMPLES.find((text) => measure!.measureText(text).width <= room) ?? EXAMPLES.at(-1)!;
}

function scrollToTask(id: string): void {
  requestAnimationFrame(() => document.querySelector(`[data-task-id="${CSS.escape(id)}"]`)?.scrollIntoView({ block: 'nearest' }));
}

// Drawn again only when its own state or what it reads from the store changes, not with the list around it.
export const AddBar = memo(function AddBar({ dueOn }: AddBarProps) {
  const view = useUi((s) => s.view);
  const lists = useUi((s) => s.lists);
  const savedSearches = useUi((s) => s.savedSearches);
  const focusQuickAdd = useUi((s) => s.focusQuickAdd);
  const [text, setText] = useState('');
  const [focused, setFocused] = useState(false);
  const [example, setExample] = useState(EXAMPLES[0]!);
  const [picked, setPicked] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const latest = useRef(text);
  latest.current = text;

  const seen = useRef(focusQuickAdd);
  useEffect(() => {
    if (seen.current === focusQuickAdd) return;
    seen.current = focusQuickAdd;
    field.current?.focus();
  }, [focusQuickAdd]);

  // The example is fitted to the field while it has the focus, and again when the field's width changes.
  useEffect(() => {
    const input = field.current;
    if (!focused || !input) return;
    const fit = () => setExample(fittingExample(input));
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(input);
    return () => observer.disconnect();
  }, [focused]);

  if (!lists.some((l) => !l.readOnly)) return null;

  const now = new Date();
  const fields = parseQuickAdd(text, now);
  const target = addBarTarget({ typedList: fields.list, view, lists, savedSearches, picked, fallback: uiStore.getState().defaultListId() });
  const showPicker = viewPart(view, 'list:') === null && fields.list === null && target.list !== null;

  const add = async () => {
    if (fields.summary.trim() === '' || target.list === null) return;
    const line = text;
    const task = addBarTask(fields, { view, savedSearches, dueOn: dueOn ?? null, now: new Date() });
    setText('');
    const list = target.list;
    const created = await uiStore.getState().createTask(list.id, task);
    if (created && dueOn !== undefined) scrollToTask(created.id);
    else if (created) {
      const state = uiStore.getState();
      const now = new Date();
      if (shownInView(created, { view: state.view, lists: state.lists, savedSearches: state.savedSearches, search: state.search, now })) {
        state.reveal(created.id);
      } else {
        // The view does not show it: say where it went, with a way there.
        showToast('message', addedElsewhereText(list, created, now), { action: { label: 'Show', onClick: () => uiStore.getState().openTask(created.id) } });
      }
    } else if (latest.current === '') {
      // The line is not lost: it comes back unless something new was typed meanwhile.
      setText(line);
      field.current?.focus();
    }
  };

  return (
    <div data-slot="add-bar" className="px-4 pb-2">
      {/* The field draws no ring of its own: the bar around it shows that it holds the focus. */}
      <div className={cn(inputClass, 'flex h-10 items-center gap-2 px-2 focus-within:border-ring focus-within:ring-[3px] focus-within:ring-ring')}>
        <Plus aria-hidden className="size-4 shrink-0 text-muted-foreground" />
        <input
          ref={field}
          aria-label="Add a task"
          value={text}
          placeholder={focused ? example : 'Add a task'}
          className="min-w-0 flex-1 bg-transparent outline-none placeholder:text-muted-foreground"
          onChange={(e) => setText(e.target.value)}
          onFocus={() => setFocused(true)}
          onBlur={() => setFocused(false)}
          onKeyDown={(e) => {
            if (e.nativeEvent.isComposing) return;
            if (e.key === 'Enter') {
              e.preventDefault();
              void add();
            } else if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              setText('');
              field.current?.blur();
              focusHome();
            }
          }}
        />
        {focused && text === '' && (
          <span data-slot="add-bar-hint" className="flex shrink-0 items-center gap-1 text-xs text-muted-foreground">
            <Kbd>Enter</Kbd> to add
          </span>
        )}
        {showPicker && target.list && (
          <AddBarListPicker
            target={target.list}
            lists={lists}
            onPick={(id) => {
              setPicked(id);
              writePref('default-list', id);
            }}
            focusField={() => field.current?.focus()}
          />
        )}
      </div>
      {parseFoundMore(fields) && <AddBarChips fields={fields} target={target} now={now} />}
    </div>
  );
});
