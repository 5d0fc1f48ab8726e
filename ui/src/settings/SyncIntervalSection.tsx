// The settings' automatic sync interval, kept in local storage; the timer re-reads it on the event.
import { useState } from 'react';
import { Label } from '@/components/ui/label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/components/ui/select';
import { writePref } from '@/lib/prefs';
import { readSyncInterval, SYNC_INTERVAL_EVENT } from '@/store/timers';
import { syncIntervalChoices } from './choices';

export function SyncIntervalSection() {
  const [interval, setMinutes] = useState(() => readSyncInterval());
  const choose = (text: string) => {
    const minutes = Number(text);
    setMinutes(minutes);
    writePref('sync-interval', minutes);
    window.dispatchEvent(new Event(SYNC_INTERVAL_EVENT));
  };
  return (
    <section data-section="sync" className="flex items-center justify-between gap-4">
      <div className="grid gap-0.5">
        <Label htmlFor="sync-interval">Sync automatically</Label>
        <p className="text-xs text-muted-foreground">Changes you make are always sent right away.</p>
      </div>
      <Select value={String(interval)} onValueChange={choose}>
        <SelectTrigger id="sync-interval" className="w-44">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {syncIntervalChoices.map((c) => (
            <SelectItem key={c.value} value={String(c.value)}>
              {c.label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </section>
  );
}
