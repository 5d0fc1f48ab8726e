// The custom repeat dialog: interval and unit, the days of a week, the day of a month or year,
// the end, and repeating after completion; the description shows the rule "Save" would write.
import { useEffect, useState } from 'react';
import { Button } from '@/components/ui/button';
import { DayField } from '@/components/ui/day-field';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Label } from '@/components/ui/label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/components/ui/select';
import { Switch } from '@/components/ui/switch';
import { dayText, parseDue } from '@/lib/due-dates';
import { type RepeatEditorState, defaultRepeatCount, defaultRepeatUntil, repeatEditorState, repeatEditorText } from '@/logic/repeat-editor';
import type { Freq, RepeatAnchor, RepeatRule } from '@/logic/repeat-rule';
import { describeRepeatRule, monthNames, unitWords } from '@/logic/repeat-text';
import { MonthDayChooser } from './MonthDayChooser';
import { WeekdayToggles } from './WeekdayToggles';

const FREQS: Freq[] = ['DAILY', 'WEEKLY', 'MONTHLY', 'YEARLY'];
const HELP = 'The next due date counts from the day you complete the task, e.g. “water the plants 3 days after last time”.';

export interface RepeatEditorProps {
  open: boolean;
  rule: string | null;
  reference: Date | null;
  anchor: RepeatAnchor;
  onClose(): void;
  onSave(rule: string): void;
}

/** A typed count or interval: 1 to 999, 1 for anything that is no number. */
function clampCount(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) ? 1 : Math.min(999, Math.max(1, n));
}

/**
 * The count a number field holds, or null while it holds none (emptied, or a letter typed, which
 * the engine reports as an empty value): the rule then keeps its count.
 */
function typedCount(field: HTMLInputElement): number | null {
  return field.validity.badInput || field.value.trim() === '' ? null : clampCount(field.value);
}

/** A field left holding no number shows the rule's count again. */
function showCount(field: HTMLInputElement, count: number): void {
  if (field.value !== String(count)) field.value = String(count);
}

export function RepeatEditor({ open, rule, reference, anchor, onClose, onSave }: RepeatEditorProps) {
  const referenceTime = reference?.getTime() ?? null;
  const [state, setState] = useState<RepeatEditorState>(() => repeatEditorState(rule, reference, new Date()));
  useEffect(() => {
    if (open) setState(repeatEditorState(rule, referenceTime === null ? null : new Date(referenceTime), new Date()));
  }, [open, rule, referenceTime]);

  const now = new Date();
  const text = repeatEditorText(state, now, anchor);
  const setRule = (patch: Partial<RepeatRule>) => setState((s) => ({ ...s, rule: { ...s.rule, ...patch } }));
  const r = state.rule;
  const until = r.until ?? defaultRepeatUntil(now);

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>Custom repeat</DialogTitle>
          <DialogDescription data-slot="repeat-description">{describeRepeatRule(text)}</DialogDescription>
        </DialogHeader>
        <div className="space-y-3 text-sm">
          <div className="flex items-center gap-2">
            <span className="w-14">Every</span>
            <input
              type="number"
              aria-label="Interval"
              min={1}
              max={999}
              value={r.interval}
              className="h-8 w-16 rounded-md border bg-transparent px-2"
              onChange={(e) => {
                const interval = typedCount(e.target);
                if (interval !== null) setRule({ interval });
              }}
              onBlur={(e) => showCount(e.target, r.interval)}
            />
            <Select value={r.freq} onValueChange={(freq) => setRule({ freq: freq as Freq })}>
              <SelectTrigger size="sm" aria-label="Unit">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {FREQS.map((f) => (
                  <SelectItem key={f} value={f}>
                    {unitWords[f][r.interval === 1 ? 0 : 1]}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
          {r.freq === 'WEEKLY' && (
            <div className="flex items-center gap-2">
              <span className="w-14">On</span>
              <WeekdayToggles days={r.byday} onChange={(byday) => setRule({ byday })} />
            </div>
          )}
          {(r.freq === 'MONTHLY' || r.freq === 'YEARLY') && (
            <div className="flex items-start gap-2">
              <span className="w-14 pt-1.5">When</span>
              <div className="space-y-1">
                {r.freq === 'YEARLY' && (
                  <Select value={String(state.month)} onValueChange={(m) => setState((s) => ({ ...s, month: Number(m) }))}>
                    <SelectTrigger size="sm" aria-label="Month">
                      <SelectValue />
                    </SelectTrigger>
                    <SelectContent>
                      {monthNames.map((name, i) => (
                        <SelectItem key={name} value={String(i + 1)}>{`In ${name}`}</SelectItem>
                      ))}
                    </SelectContent>
                  </Select>
                )}
                <MonthDayChooser choice={state.monthDay} onChange={(monthDay) => setState((s) => ({ ...s, monthDay }))} />
              </div>
            </div>
          )}
          <div className="flex flex-wrap items-center gap-2">
            <span className="w-14">Ends</span>
            <Select value={state.end} onValueChange={(end) => setState((s) => ({ ...s, end: end as RepeatEditorState['end'] }))}>
              <SelectTrigger size="sm" aria-label="Ends">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="never">Never</SelectItem>
                <SelectItem value="until">On date</SelectItem>
                <SelectItem value="count">After</SelectItem>
              </SelectContent>
            </Select>
            {state.end === 'until' && (
              <DayField label="Last date" value={parseDue(until)?.date ?? null} pattern="d MMM yyyy" onChange={(day) => setRule({ until: dayText(day) })} />
            )}
            {state.end === 'count' && (
              <>
                <input
                  type="number"
                  aria-label="Number of times"
                  min={1}
                  max={999}
                  value={r.count ?? defaultRepeatCount}
                  className="h-8 w-16 rounded-md border bg-transparent px-2"
                  onChange={(e) => {
                    const count = typedCount(e.target);
                    if (count !== null) setRule({ count });
                  }}
                  onBlur={(e) => showCount(e.target, r.count ?? defaultRepeatCount)}
                />
                <span>more times</span>
              </>
            )}
          </div>
          <div className="flex items-start gap-3">
            <Switch id="from-completion" checked={r.fromCompletion} onCheckedChange={(fromCompletion) => setRule({ fromCompletion })} />
            <div className="space-y-1">
              <Label htmlFor="from-completion">Repeat after completion</Label>
              <p className="text-xs text-muted-foreground">{HELP}</p>
            </div>
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => onSave(text)}>Save</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
