// The main window's dialogs and palette, always mounted and each shown while its store field asks.
import { SnoozeDialog } from '@/snooze/SnoozeDialog';
import { useUi } from '@/store/ui-store';
import { Place } from './Place';

export function Dialogs() {
  const palette = useUi((s) => s.paletteOpen);
  const conflicts = useUi((s) => s.conflictsOpen);
  const history = useUi((s) => s.historyFor !== null);
  const list = useUi((s) => s.listDialog !== null);
  const search = useUi((s) => s.searchDialog !== null);
  const tag = useUi((s) => s.tagDialog !== null);
  const settings = useUi((s) => s.settingsOpen);
  return (
    <>
      <Place name="command-palette" open={palette} />
      <Place name="conflicts-dialog" open={conflicts} />
      <Place name="history-dialog" open={history} />
      <SnoozeDialog />
      <Place name="list-dialog" open={list} />
      <Place name="saved-search-dialog" open={search} />
      <Place name="tag-dialog" open={tag} />
      <Place name="settings-dialog" open={settings} />
    </>
  );
}
