// A list of the rendered notes: bullets or numbers, or boxes for a checklist, with nested lists.
import type { ListBlock } from '@/logic/notes-markdown';
import { cn } from '@/lib/cn';
import { InlineNodes } from './InlineNodes';

export interface NotesListProps {
  list: ListBlock;
  onToggle?: (line: number) => void;
  readOnly: boolean;
}

export function NotesList({ list, onToggle, readOnly }: NotesListProps) {
  const checklist = list.items.some((item) => item.checked !== null);
  const Tag = list.ordered ? 'ol' : 'ul';
  return (
    <Tag
      start={list.ordered ? list.start : undefined}
      className={cn('my-1 space-y-0.5', checklist ? 'list-none pl-0' : list.ordered ? 'list-decimal pl-5' : 'list-disc pl-5')}
    >
      {list.items.map((item) => (
        <li key={item.line}>
          <span className="inline-flex items-start gap-2">
            {item.checked !== null && (
              <input
                type="checkbox"
                aria-label="Done"
                className="mt-1 size-3.5 accent-primary"
                checked={item.checked}
                disabled={readOnly || onToggle === undefined}
                onPointerDown={(event) => event.stopPropagation()}
                onClick={(event) => event.stopPropagation()}
                onChange={() => onToggle?.(item.line)}
              />
            )}
            <span className={cn(item.checked === true && 'text-muted-foreground line-through')}>
              <InlineNodes nodes={item.children} />
            </span>
          </span>
          {item.sub && <NotesList list={item.sub} onToggle={onToggle} readOnly={readOnly} />}
        </li>
      ))}
    </Tag>
  );
}
