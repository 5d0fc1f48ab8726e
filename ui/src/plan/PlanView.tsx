// The plan view: one day's timeline of events and planned tasks beside the tray of tasks to plan.
// The shown day and the tasks unplanned here are forgotten when the view is left.
import { useLayoutEffect, useMemo, useRef, useState } from 'react';
import { addDays, isSameDay, startOfDay } from 'date-fns';
import { useNarrowWindow } from '@/app/use-narrow-window';
import { AddBar } from '@/add-bar/AddBar';
import { dayText } from '@/lib/due-dates';
import { useNow } from '@/lib/use-now';
import { useKeyBindings } from '@/keyboard/use-key-bindings';
import type { KeyBinding } from '@/keyboard/keys';
import { uiStore, useUi } from '@/store/ui-store';
import { AllDayStrip } from './AllDayStrip';
import { busyMinutes, durationOf, minutesIntoDay, plannedTasks, trayTasks } from './plan-logic';
import { PlanHeader } from './PlanHeader';
import { PlanTray } from './PlanTray';
import { Timeline } from './Timeline';
import { useDayEvents } from './use-day-events';
import { usePlanDrag } from './use-plan-drag';
import { taskValues } from '@/store/task-values';

const WORK_START = 8 * 60;
const WORK_END = 18 * 60;

export function PlanView() {
  const narrow = useNarrowWindow();
  const now = useNow();
  const tasks = useUi((s) => s.tasks);
  const lists = useUi((s) => s.lists);
  const [day, setDay] = useState(() => startOfDay(new Date()));
  const [unplanned, setUnplanned] = useState<ReadonlySet<string>>(new Set());
  const scroller = useRef<HTMLDivElement>(null);
  const timeline = useRef<HTMLDivElement>(null);
  const events = useDayEvents(day);
  const isToday = isSameDay(day, now);
  const nowMinute = isToday ? minutesIntoDay(day, now) : null;

  const { drag, begin } = usePlanDrag(day, scroller, timeline, (id) => setUnplanned((held) => new Set([...held, id])));
  const all = useMemo(() => taskValues(tasks), [tasks]);
  const listsById = useMemo(() => new Map(lists.map((l) => [l.id, l])), [lists]);
  const planned = useMemo(() => plannedTasks(all, day), [all, day]);
  const tray = useMemo(() => trayTasks(all, day, now, unplanned), [all, day, now, unplanned]);

  // The planned sum follows a block while it is moved or resized.
  const following = drag?.active && drag.over ? drag : null;
  const plannedSum =
    planned.filter((t) => !t.completed && t.id !== following?.taskId).reduce((sum, t) => sum + durationOf(t), 0) +
    (following && !tasks[following.taskId]?.completed ? following.duration : 0);
  const from = Math.max(WORK_START, nowMinute ?? 0);
  const free = from >= WORK_END ? 0 : WORK_END - from - busyMinutes(day, events.events, planned, from, WORK_END);

  // Back to today keeps the day as it is when it is today already: only a change of day scrolls.
  const changeDay = (step: -1 | 0 | 1) =>
    setDay((d) => {
      if (step !== 0) return addDays(d, step);
      const today = startOfDay(new Date());
      return isSameDay(d, today) ? d : today;
    });
  const dragging = useRef(false);
  dragging.current = drag !== null;
  const bindings = useMemo<KeyBinding[]>(
    () => [
      { keys: 'arrowleft', inInputs: false, handler: () => changeDay(-1) },
      { keys: 'arrowright', inInputs: false, handler: () => changeDay(1) },
      { keys: 't', inInputs: false, handler: () => changeDay(0) },
      { keys: 'esc', inInputs: false, handler: () => !dragging.current && uiStore.getState().select(null) },
    ],
    [],
  );
  useKeyBindings(bindings);

  // A new day scrolls to 90 minutes before now on today, to 08:00 on another day.
  const dayKey = dayText(day);
  useLayoutEffect(() => {
    const current = new Date();
    if (scroller.current) scroller.current.scrollTop = isSameDay(day, current) ? Math.max(0, minutesIntoDay(day, current) - 90) : WORK_START;
  }, [day]);

  const onTrayPress = (e: React.PointerEvent, task: (typeof tray)[number]) => begin(e, task, 'tray', 'move');
  const label = drag?.active && !drag.over ? drag : null;

  return (
    <section data-slot="plan-view" aria-label="Plan" className="flex h-full min-h-0 flex-col">
      <PlanHeader day={day} isToday={isToday} plannedMinutes={plannedSum} freeMinutes={free} events={events} onDay={changeDay} />
      <div className={narrow ? 'flex min-h-0 flex-1 flex-col' : 'flex min-h-0 flex-1'}>
        <div className={narrow ? 'pt-2' : 'flex w-72 shrink-0 flex-col border-r pt-2'}>
          <AddBar dueOn={dayKey} />
          {!narrow && <PlanTray tasks={tray} lists={listsById} now={now} narrow={false} drag={drag} onPress={onTrayPress} />}
        </div>
        {narrow && <PlanTray tasks={tray} lists={listsById} now={now} narrow drag={drag} onPress={onTrayPress} />}
        <div className="flex min-h-0 min-w-0 flex-1 flex-col">
          <AllDayStrip events={events.events} />
          <Timeline
            day={day}
            nowMinute={nowMinute}
            events={events.events}
            planned={planned}
            lists={listsById}
            drag={drag}
            scroller={scroller}
            timeline={timeline}
            onPress={(e, task, mode) => begin(e, task, 'timeline', mode)}
          />
        </div>
      </div>
      {label && (
        <div data-slot="drag-label" className="pointer-events-none fixed z-50 rounded-md bg-foreground px-2 py-1 text-xs text-background" style={{ left: label.x + 12, top: label.y + 8 }}>
          {label.title}
        </div>
      )}
    </section>
  );
}
