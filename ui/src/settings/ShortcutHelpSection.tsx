// The settings' keyboard shortcut help, in two columns.
import { Kbd, KbdGroup } from '@/components/ui/kbd';
import { superKeyLabel } from '@/lib/platform';
import { useUi } from '@/store/ui-store';
import { quickAddHelpKeys, shortcutHelp } from './choices';

export function ShortcutHelpSection() {
  // The quick-add row shows the shortcut in force, and none when the desktop did not take it.
  const settings = useUi((s) => s.settings);
  return (
    <section data-section="shortcuts" className="grid gap-3">
      <h3 className="text-sm font-semibold">Keyboard shortcuts</h3>
      <dl className="grid grid-cols-2 gap-x-6 gap-y-1.5 text-sm">
        {shortcutHelp(superKeyLabel, quickAddHelpKeys(settings, superKeyLabel)).map(([keys, meaning]) => (
          <div key={meaning} data-slot="shortcut-help" className="flex items-center justify-between gap-2">
            <dt className="text-muted-foreground">{meaning}</dt>
            <dd>
              <KbdGroup>
                {keys.split(' ').map((key, i) => (
                  <Kbd key={`${i}-${key}`}>{key}</Kbd>
                ))}
              </KbdGroup>
            </dd>
          </div>
        ))}
      </dl>
    </section>
  );
}
