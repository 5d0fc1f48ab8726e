// The main window's dialogs and palette, always mounted once loaded and each shown while its store field asks.
import { ConflictDialog } from '@/conflicts/ConflictDialog';
import { ListDialog } from '@/dialogs/ListDialog';
import { SavedSearchDialog } from '@/dialogs/SavedSearchDialog';
import { TagDialog } from '@/dialogs/TagDialog';
import { HistoryDialog } from '@/history/HistoryDialog';
import { CommandPalette } from '@/palette/CommandPalette';
import { SettingsDialog } from '@/settings/SettingsDialog';
import { SnoozeDialog } from '@/snooze/SnoozeDialog';

export function Dialogs() {
  return (
    <>
      <CommandPalette />
      <ConflictDialog />
      <HistoryDialog />
      <SnoozeDialog />
      <ListDialog />
      <SavedSearchDialog />
      <TagDialog />
      <SettingsDialog />
    </>
  );
}
