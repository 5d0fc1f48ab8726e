// The main window's parts loaded after its first drawing: the dialogs and palette, the detail pane,
// the animations' features and the rows' glide (see later-module.ts).
import { laterModule } from './later-module';

export const dialogsModule = laterModule(() => import('./Dialogs'));
export const detailPaneModule = laterModule(() => import('@/task-detail/DetailPane'));
export const motionFeaturesModule = laterModule(() => import('./motion-features'));
export const rowGlideModule = laterModule(() => import('@/task-list/row-glide'));

/** Wait for a frame a hidden page never draws: the parts load after this long anyway. */
export const LATER_FALLBACK_MS = 2000;
