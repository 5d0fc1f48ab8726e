import { describe, expect, it } from 'vitest';
import { task, utcText } from '@/logic/test-tasks';
import { byZone, local } from '@/logic/test-zone';
import { dragStart, dragTo, dropPatch } from './plan-drag';

const day = local(2025, 3, 5);

describe('dragStart', () => {
  it.each<[string, Parameters<typeof task>[0], 'tray' | 'timeline', number, { start: number; duration: number; grab: number }]>([
    ['a tray task without a plan', {}, 'tray', 0, { start: 540, duration: 30, grab: 15 }],
    ['a tray task shorter than 15', { plannedMinutes: 10 }, 'tray', 0, { start: 540, duration: 10, grab: 10 }],
    ['a planned block grabbed 20 min down', { planned: utcText(2025, 3, 5, 10), plannedMinutes: 60 }, 'timeline', 620, { start: 600, duration: 60, grab: 20 }],
    ['the grab stays inside the block', { planned: utcText(2025, 3, 5, 10) }, 'timeline', 700, { start: 600, duration: 30, grab: 30 }],
    ['planned another day starts at 09:00', { planned: utcText(2025, 3, 4, 10) }, 'tray', 0, { start: 540, duration: 30, grab: 15 }],
  ])('%s', (_name, fields, from, minute, expected) => expect(dragStart(task(fields), day, from, minute)).toEqual(expected));
});

describe('dragTo', () => {
  it.each<[string, 'move' | 'resize', number, number, number, number, { start: number; duration: number }]>([
    ['a tray drop at 14:22 plans 14:00', 'move', 540, 30, 15, 14 * 60 + 22, { start: 840, duration: 30 }],
    ['a move stays inside the day', 'move', 540, 60, 0, 1439, { start: 1380, duration: 60 }],
    ['a resize to 23:59 ends at 23:45', 'resize', 1380, 30, 0, 1439, { start: 1380, duration: 45 }],
    ['a resize keeps 15 minutes at least', 'resize', 600, 30, 0, 590, { start: 600, duration: 15 }],
  ])('%s', (_name, mode, start, duration, grab, minute, expected) => expect(dragTo({ mode, start, duration, grab }, minute)).toEqual(expected));
});

describe('dropPatch', () => {
  const planned = task({ planned: utcText(2025, 3, 5, 10), plannedMinutes: null });
  it.each<[string, ReturnType<typeof task>, Parameters<typeof dropPatch>[2], ReturnType<typeof dropPatch>]>([
    ['a tray task over the timeline', task(), { from: 'tray', mode: 'move', over: true, start: 840, duration: 30 }, { planned: byZone('2025-03-05T13:00:00Z', '2025-03-05T19:00:00Z'), plannedMinutes: 30 }],
    ['unchanged: nothing (absent minutes count 30)', planned, { from: 'timeline', mode: 'move', over: true, start: 600, duration: 30 }, null],
    ['a longer block', planned, { from: 'timeline', mode: 'resize', over: true, start: 600, duration: 45 }, { planned: planned.planned, plannedMinutes: 45 }],
    ['a timeline block dropped outside unplans', planned, { from: 'timeline', mode: 'move', over: false, start: 600, duration: 30 }, { planned: null }],
    ['a tray drag outside does nothing', task(), { from: 'tray', mode: 'move', over: false, start: 540, duration: 30 }, null],
  ])('%s', (_name, t, drag, expected) => expect(dropPatch(t, day, drag)).toEqual(expected));
});
