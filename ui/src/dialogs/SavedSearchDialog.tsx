// Saving the search field's text in the sidebar, or editing a saved search, with a live count of
// the tasks it finds.
import { useMemo, useState } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Input } from '@/components/ui/input';
import { Label } from '@/components/ui/label';
import { searchExamples } from '@/logic/search';
import type { SearchDialogState } from '@/store/ui-state';
import { uiStore, useUi } from '@/store/ui-store';
import { matchCountText } from './dialog-rules';
import { taskValues } from '@/store/task-values';

function SearchForm({ state }: { state: NonNullable<SearchDialogState> }) {
  const tasks = useUi((s) => s.tasks);
  const lists = useUi((s) => s.lists);
  const [name, setName] = useState(state.mode === 'edit' ? state.search.name : state.query.trim());
  const [query, setQuery] = useState(state.mode === 'edit' ? state.search.query : state.query.trim());
  const count = useMemo(() => matchCountText(taskValues(tasks), lists, query, new Date()), [tasks, lists, query]);
  const blank = query.trim() === '';

  const submit = () => {
    if (blank) return;
    const store = uiStore.getState();
    if (state.mode === 'create') {
      store.saveSearch(name, query);
      store.setSearch('');
    } else store.updateSavedSearch(state.search.id, name, query);
    store.setSearchDialog(null);
  };

  return (
    <form
      className="grid gap-4"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <div className="grid gap-2">
        <Label htmlFor="search-name">Name</Label>
        <Input id="search-name" autoFocus placeholder="e.g. Urgent work" value={name} onChange={(e) => setName(e.target.value)} />
      </div>
      <div className="grid gap-2">
        <Label htmlFor="search-query">Search</Label>
        <Input id="search-query" placeholder="#work !1 due:week" value={query} onChange={(e) => setQuery(e.target.value)} />
        <p data-slot="search-count" className="text-xs text-muted-foreground">
          {count}
        </p>
      </div>
      <div className="rounded-md bg-muted/50 p-3 text-xs">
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
      <DialogFooter>
        <Button type="button" variant="outline" onClick={() => uiStore.getState().setSearchDialog(null)}>
          Cancel
        </Button>
        <Button type="submit" disabled={blank}>
          {state.mode === 'create' ? 'Add to sidebar' : 'Save'}
        </Button>
      </DialogFooter>
    </form>
  );
}

export function SavedSearchDialog() {
  const state = useUi((s) => s.searchDialog);
  return (
    <Dialog open={state !== null} onOpenChange={(open) => !open && uiStore.getState().setSearchDialog(null)}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{state?.mode === 'edit' ? 'Edit saved search' : 'Save search'}</DialogTitle>
          <DialogDescription>Saved searches appear in the sidebar and stay up to date.</DialogDescription>
        </DialogHeader>
        {state !== null && <SearchForm state={state} />}
      </DialogContent>
    </Dialog>
  );
}
