// The settings' theme choice: system, light or dark, the current one outlined.
import { Monitor, Moon, Sun } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { cn } from '@/lib/cn';
import type { Theme } from '@/theme/theme-store';
import { useTheme } from '@/theme/use-theme';

const themeChoices: readonly { value: Theme; label: string; Icon: typeof Monitor }[] = [
  { value: 'system', label: 'System', Icon: Monitor },
  { value: 'light', label: 'Light', Icon: Sun },
  { value: 'dark', label: 'Dark', Icon: Moon },
];

export function AppearanceSection() {
  const { theme, setTheme } = useTheme();
  return (
    <section data-section="appearance" className="grid gap-3">
      <h3 className="text-sm font-semibold">Appearance</h3>
      <div className="grid grid-cols-3 gap-2">
        {themeChoices.map(({ value, label, Icon }) => (
          <Button
            key={value}
            variant="outline"
            aria-pressed={theme === value}
            className={cn(theme === value && 'border-primary ring-2 ring-primary/40')}
            onClick={() => setTheme(value)}
          >
            <Icon aria-hidden />
            {label}
          </Button>
        ))}
      </div>
    </section>
  );
}
