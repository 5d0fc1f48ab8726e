// The task list's page and tree keys: Page Up and Page Down move the selection by as many rows as
// the list box shows; Right and Left open, fold and walk nested subtasks.
import { LIST_BOX } from '@/lib/focus-return';
import type { ViewSection } from '@/logic/sections';
import { pageSelection } from '@/logic/selection';
import { treeKeyMove } from '@/logic/tree-keys';
import { uiStore } from '@/store/ui-store';
import type { ActionPress } from './action';
import { selectBy } from './list-moves';

/** A row's height where none is drawn to measure (a row with a line of details). */
const ROW_PX = 52;

/** How many rows the list box shows at once, by the height of its drawn rows. */
function rowsPerPage(): number {
  const box = document.querySelector<HTMLElement>(LIST_BOX);
  if (!box) return 10;
  const drawn = [...box.querySelectorAll<HTMLElement>('[role="option"]')].slice(0, 20);
  const height = drawn.length > 0 ? drawn.reduce((sum, row) => sum + row.offsetHeight, 0) / drawn.length : ROW_PX;
  return Math.max(1, Math.floor(box.clientHeight / Math.max(1, height)));
}

/** Page Up (`forward` false) or Page Down; a held key moves at most a page a frame. */
export function selectPage(sections: readonly ViewSection[], forward: boolean, press?: ActionPress): void {
  const ids = sections.flatMap((s) => s.rows.map((r) => r.task.id));
  const perPage = rowsPerPage();
  selectBy((from) => pageSelection(ids, from, perPage, forward), press);
}

/** Right (`forward`) or Left on the selected row. */
export function treeKey(sections: readonly ViewSection[], forward: boolean): void {
  const state = uiStore.getState();
  const section = sections.find((s) => s.rows.some((r) => r.task.id === state.selectedId));
  if (!section) return;
  const move = treeKeyMove(section.rows, state.selectedId, forward, state.collapsed);
  if (move?.kind === 'select') state.select(move.id);
  else if (move) state.toggleCollapsed(move.uid);
}
