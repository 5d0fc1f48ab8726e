// The main window's parts loaded after its first drawing: the dialogs and palette, and the detail
// pane (see later-module.ts).
import { laterModule } from './later-module';

export const dialogsModule = laterModule(() => import('./Dialogs'));
export const detailPaneModule = laterModule(() => import('@/task-detail/DetailPane'));

/** Wait for a frame a hidden page never draws: the parts load after this long anyway. */
export const LATER_FALLBACK_MS = 2000;
