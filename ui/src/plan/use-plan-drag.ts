// Dragging tasks onto, along and off the timeline with pointer events (mouse, pen and touch).
// A mouse drag starts after 4 px; touch and pen after holding still for 280 ms (moving 8 px
// first gives the gesture back to scrolling); the resize handle at once. A press released
// before the drag starts is a click. Near the timeline's top or bottom edge it scrolls.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { PointerEvent as ReactPointerEvent, RefObject } from 'react';
import type { Task } from '@/bridge/records';
import { uiStore } from '@/store/ui-store';
import { type DragFrom, type DragMode, dragStart, dragTo, dropPatch, type PlanDrag } from './plan-drag';
import { titleOf } from '@/logic/task-title';

const MOUSE_START_PX = 4;
const TOUCH_ABANDON_PX = 8;
const HOLD_MS = 280;
const EDGE_PX = 40;

interface Session extends PlanDrag {
  pointerId: number;
  pointerType: string;
  startX: number;
  startY: number;
  armed: boolean;
  hold: ReturnType<typeof setTimeout> | null;
  frame: number | null;
  cleanup: () => void;
}

export interface PlanDragApi {
  drag: PlanDrag | null;
  begin(event: ReactPointerEvent, task: Task, from: DragFrom, mode: DragMode): void;
}

export function usePlanDrag(day: Date, scroller: RefObject<HTMLElement | null>, timeline: RefObject<HTMLElement | null>, onUnplan: (id: string) => void): PlanDragApi {
  const [drag, setDrag] = useState<PlanDrag | null>(null);
  const session = useRef<Session | null>(null);
  const dayRef = useRef(day);
  dayRef.current = day;

  const minuteAt = (y: number) => y - (timeline.current?.getBoundingClientRect().top ?? 0);
  const box = () => scroller.current?.getBoundingClientRect() ?? null;

  const publish = () => {
    const s = session.current;
    setDrag(s ? { taskId: s.taskId, mode: s.mode, from: s.from, duration: s.duration, grab: s.grab, start: s.start, x: s.x, y: s.y, over: s.over, title: s.title, active: s.active } : null);
  };

  const place = (s: Session) => {
    const b = box();
    s.over = b !== null && s.x >= b.left && s.x <= b.right && s.y >= b.top && s.y <= b.bottom;
    if (!s.armed && b && s.over && s.y > b.top + EDGE_PX && s.y < b.bottom - EDGE_PX) s.armed = true;
    if (s.over) Object.assign(s, dragTo(s, minuteAt(s.y)));
  };

  const finish = useCallback((s: Session) => {
    s.cleanup();
    if (s.hold) clearTimeout(s.hold);
    if (s.frame !== null) cancelAnimationFrame(s.frame);
    session.current = null;
    setDrag(null);
  }, []);

  const autoScroll = (s: Session) => {
    s.frame = requestAnimationFrame(() => {
      if (session.current !== s) return;
      const b = box();
      if (s.active && s.armed && b && scroller.current && s.x >= b.left && s.x <= b.right) {
        const top = b.top + EDGE_PX - s.y;
        const bottom = s.y - (b.bottom - EDGE_PX);
        const step = top > 0 && s.y >= b.top ? -top / 4 : bottom > 0 && s.y <= b.bottom ? bottom / 4 : 0;
        if (step !== 0) {
          scroller.current.scrollTop += step;
          place(s);
          publish();
        }
      }
      autoScroll(s);
    });
  };

  const activate = (s: Session) => {
    s.active = true;
    place(s);
    publish();
  };

  const begin = (event: ReactPointerEvent, task: Task, from: DragFrom, mode: DragMode) => {
    if (event.button !== 0 || session.current) return;
    event.stopPropagation();
    if (event.pointerType === 'mouse') event.preventDefault();
    const fields = dragStart(task, dayRef.current, from, minuteAt(event.clientY));
    const s: Session = {
      taskId: task.id, mode, from, ...fields, x: event.clientX, y: event.clientY, over: false, title: titleOf(task), active: false,
      pointerId: event.pointerId, pointerType: event.pointerType, startX: event.clientX, startY: event.clientY,
      armed: from === 'timeline', hold: null, frame: null, cleanup: () => {},
    };
    const move = (e: PointerEvent) => {
      if (e.pointerId !== s.pointerId) return;
      s.x = e.clientX;
      s.y = e.clientY;
      const distance = Math.hypot(e.clientX - s.startX, e.clientY - s.startY);
      if (!s.active) {
        if (s.pointerType === 'mouse') {
          if (distance > MOUSE_START_PX) activate(s);
        } else if (distance > TOUCH_ABANDON_PX) finish(s);
        return;
      }
      place(s);
      publish();
    };
    const up = (e: PointerEvent) => {
      if (e.pointerId !== s.pointerId) return;
      finish(s);
      if (!s.active) {
        uiStore.getState().openDetail(s.taskId);
        return;
      }
      const state = uiStore.getState();
      const current = state.tasks[s.taskId];
      if (!current) return;
      const patch = dropPatch(current, dayRef.current, s);
      if (patch?.planned === null) onUnplan(s.taskId);
      if (patch) void state.updateTask(s.taskId, patch);
    };
    const cancel = (e: PointerEvent) => {
      if (e.pointerId === s.pointerId) finish(s);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      finish(s);
    };
    const noTouchScroll = (e: TouchEvent) => {
      if (s.active) e.preventDefault();
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', cancel);
    window.addEventListener('keydown', key, true);
    window.addEventListener('touchmove', noTouchScroll, { passive: false });
    s.cleanup = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', cancel);
      window.removeEventListener('keydown', key, true);
      window.removeEventListener('touchmove', noTouchScroll);
    };
    if (mode === 'resize') s.active = true;
    else if (s.pointerType !== 'mouse') {
      s.hold = setTimeout(() => {
        s.hold = null;
        if (session.current !== s) return;
        if ('vibrate' in navigator) navigator.vibrate(8);
        activate(s);
      }, HOLD_MS);
    }
    session.current = s;
    autoScroll(s);
    publish();
  };

  useEffect(() => () => {
    if (session.current) finish(session.current);
  }, [finish]);

  return { drag, begin };
}
