// The search field over the task list: typing filters the view; Escape clears it and leaves;
// Arrow Down leaves and selects the next row. While focused and empty, a hint lists the examples.
import { forwardRef, useState } from 'react';
import { Search, X } from 'lucide-react';
import { Input } from '@/components/ui/input';
import { cn } from '@/lib/cn';
import { searchExamples } from '@/logic/search';

export interface SearchFieldProps {
  value: string;
  onChange(text: string): void;
  /** Escape: the text was cleared; the field should give up the focus. */
  onEscape(): void;
  /** Arrow Down: leave the field and select the next row. */
  onLeaveDown(): void;
  className?: string;
}

export const SearchField = forwardRef<HTMLInputElement, SearchFieldProps>(function SearchField(
  { value, onChange, onEscape, onLeaveDown, className },
  ref,
) {
  const [focused, setFocused] = useState(false);
  return (
    <div data-slot="search-field" className={cn('relative', className)}>
      <Search aria-hidden className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input
        ref={ref}
        type="search"
        value={value}
        placeholder="Search"
        aria-label="Search or filter"
        autoComplete="off"
        spellCheck={false}
        className="h-8 pr-8 pl-8 [&::-webkit-search-cancel-button]:hidden"
        onChange={(e) => onChange(e.target.value)}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.preventDefault();
            onChange('');
            onEscape();
          } else if (e.key === 'ArrowDown') {
            e.preventDefault();
            onLeaveDown();
          }
        }}
      />
      {value !== '' && (
        <button
          type="button"
          aria-label="Clear search"
          className="absolute top-1/2 right-2 -translate-y-1/2 rounded-sm text-muted-foreground hover:text-foreground"
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => onChange('')}
        >
          <X className="size-4" />
        </button>
      )}
      {focused && value === '' && (
        <div data-slot="search-hint" className="absolute top-full right-0 left-0 z-40 mt-1 rounded-md border bg-popover p-3 text-xs text-popover-foreground shadow-md">
          <p className="mb-2 text-muted-foreground">Search words, or filter:</p>
          <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1">
            {searchExamples.map(([pattern, meaning]) => (
              <div key={pattern} className="contents">
                <dt className="font-mono whitespace-pre">{pattern}</dt>
                <dd className="text-muted-foreground">{meaning}</dd>
              </div>
            ))}
          </dl>
        </div>
      )}
    </div>
  );
});
