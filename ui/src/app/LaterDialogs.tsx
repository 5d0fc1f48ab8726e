// The dialogs and palette, mounted once their code has loaded after the window's first drawing.
import { useLaterModule } from './later-module';
import { dialogsModule } from './later-screens';

export function LaterDialogs() {
  const dialogs = useLaterModule(dialogsModule, false);
  return dialogs ? <dialogs.Dialogs /> : null;
}
