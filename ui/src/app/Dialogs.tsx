// The main window's dialogs and palette, always mounted and each shown while its store field asks.
import { ListDialog } from '@/dialogs/ListDialog';
import { SavedSearchDialog } from '@/dialogs/SavedSearchDialog';
import { TagDialog } from '@/dialogs/TagDialog';
import { CommandPalette } from '@/palette/CommandPalette';
import { SnoozeDialog } from '@/snooze/SnoozeDialog';
import { useUi } from '@/store/ui-store';
import { Place } from './Place';

export function Dialogs() {
  const conflicts = useUi((s) => s.conflictsOpen);
  const history = useUi((s) => s.historyFor !== null);
  const settings = useUi((s) => s.settingsOpen);
  return (
    <>
      <CommandPalette />
      <Place name="conflicts-dialog" open={conflicts} />
      <Place name="history-dialog" open={history} />
      <SnoozeDialog />
      <ListDialog />
      <SavedSearchDialog />
      <TagDialog />
      <Place name="settings-dialog" open={settings} />
    </>
  );
}
