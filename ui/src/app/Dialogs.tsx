// The main window's dialogs and palette, always mounted and each shown while its store field asks.
import { ConflictDialog } from '@/conflicts/ConflictDialog';
import { HistoryDialog } from '@/history/HistoryDialog';
import { SettingsDialog } from '@/settings/SettingsDialog';
import { SnoozeDialog } from '@/snooze/SnoozeDialog';
import { useUi } from '@/store/ui-store';
import { Place } from './Place';

export function Dialogs() {
  const palette = useUi((s) => s.paletteOpen);
  const list = useUi((s) => s.listDialog !== null);
  const search = useUi((s) => s.searchDialog !== null);
  const tag = useUi((s) => s.tagDialog !== null);
  return (
    <>
      <Place name="command-palette" open={palette} />
      <ConflictDialog />
      <HistoryDialog />
      <SnoozeDialog />
      <Place name="list-dialog" open={list} />
      <Place name="saved-search-dialog" open={search} />
      <Place name="tag-dialog" open={tag} />
      <SettingsDialog />
    </>
  );
}
