import { describe, expect, it } from 'vitest';
import { type QuickAddFields, parseQuickAdd } from './quick-add';
import { byZone, local } from './test-zone';

const wed = local(2026, 3, 4, 10); // Wednesday
const fri = local(2026, 3, 6, 10);
const sat = local(2026, 3, 7, 10);
const mon = local(2026, 3, 2, 10);
const first = local(2026, 3, 1, 10); // Sunday the 1st
const none: QuickAddFields = { summary: '', due: null, start: null, priority: null, categories: [], rrule: null, list: null };

describe('parseQuickAdd', () => {
  it.each<[string, Date, Partial<QuickAddFields>]>([
    ['Pay rent tomorrow 9am !1 #home @personal every month', wed, {
      summary: 'Pay rent', due: byZone('2026-03-05T08:00:00Z', '2026-03-05T14:00:00Z'), priority: 1,
      categories: ['home'], list: 'personal', rrule: 'FREQ=MONTHLY',
    }],
    ['Buy milk', wed, { summary: 'Buy milk' }],
    ['  Buy   milk \t tomorrow ', wed, { summary: 'Buy milk', due: '2026-03-05' }],
    ['tomorrow', wed, { summary: 'tomorrow' }],
    ['!1 #work', wed, { summary: '!1 #work' }],
    ['#a @b every day 9am tomorrow', wed, { summary: '#a @b every day 9am tomorrow' }],
    ['Call the bank 3pm', local(2026, 3, 4, 16), { summary: 'Call the bank', due: byZone('2026-03-04T14:00:00Z', '2026-03-04T20:00:00Z') }],
    ['Standup every weekday 9:30', sat, {
      summary: 'Standup', rrule: 'FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR', due: byZone('2026-03-07T08:30:00Z', '2026-03-07T14:30:00Z'),
    }],
    ['Standup every weekday', sat, { summary: 'Standup', rrule: 'FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR', due: '2026-03-09' }],
    ['Pay rent every month on the 1st', first, { summary: 'Pay rent', rrule: 'FREQ=MONTHLY;BYMONTHDAY=1', due: '2026-03-01' }],
    ['Pay rent every month on the 1st', mon, { summary: 'Pay rent', rrule: 'FREQ=MONTHLY;BYMONTHDAY=1', due: '2026-04-01' }],
    ['Pay rent every 15th of the month', mon, { summary: 'Pay rent', rrule: 'FREQ=MONTHLY;BYMONTHDAY=15', due: '2026-03-15' }],
    ['Water plants every 3 days after completion', wed, { summary: 'Water plants', rrule: 'FREQ=DAILY;INTERVAL=3;FROM=COMPLETION', due: '2026-03-04' }],
    ['Water plants every week from done', wed, { summary: 'Water plants', rrule: 'FREQ=WEEKLY;FROM=COMPLETION', due: '2026-03-04' }],
    ['Read after completion', wed, { summary: 'Read after completion' }],
    ['Plan trip every other week from monday', wed, { summary: 'Plan trip', rrule: 'FREQ=WEEKLY;INTERVAL=2', start: '2026-03-09', due: '2026-03-09' }],
    ['Review every 32nd report', wed, { summary: 'Review report' }],
    ['Review every 32nd daily report', wed, { summary: 'Review report', rrule: 'FREQ=DAILY', due: '2026-03-04' }],
    ['Stretch every 15', wed, { summary: 'Stretch every 15' }],
    ['Stretch every 5 minutes', wed, { summary: 'Stretch every 5 minutes' }],
    ['Report #work #Work #work', wed, { summary: 'Report', categories: ['work', 'Work'] }],
    ['Kaufen #größe #日本 #a/b.c #x_y-z', wed, { summary: 'Kaufen', categories: ['größe', '日本', 'a/b.c', 'x_y-z'] }],
    ['Do #work, now #a#b', wed, { summary: 'Do #work, now #a#b' }],
    ['!1 !2 Call', wed, { summary: '!2 Call', priority: 1 }],
    ['!4 Call', wed, { summary: '!4 Call' }],
    ['Call ! now', wed, { summary: 'Call now', priority: 9 }],
    ['Call !! now !HIGH', wed, { summary: 'Call now !HIGH', priority: 5 }],
    ['Call !med', wed, { summary: 'Call', priority: 5 }],
    ['Call !low', wed, { summary: 'Call', priority: 9 }],
    ['Call !!!', wed, { summary: 'Call', priority: 1 }],
    ['Fix printer@office', wed, { summary: 'Fix printer@office' }],
    ['Ask @work @home', wed, { summary: 'Ask @home', list: 'work' }],
    ['meet 25:00', wed, { summary: 'meet 25:00' }],
    ['meet 7 pm', wed, { summary: 'meet', due: byZone('2026-03-04T18:00:00Z', '2026-03-05T00:00:00Z') }],
    ['meet 7pm', wed, { summary: 'meet', due: byZone('2026-03-04T18:00:00Z', '2026-03-05T00:00:00Z') }],
    ['meet at 0:05', wed, { summary: 'meet', due: byZone('2026-03-03T23:05:00Z', '2026-03-04T05:05:00Z') }],
    ['meet 12am', wed, { summary: 'meet', due: byZone('2026-03-03T23:00:00Z', '2026-03-04T05:00:00Z') }],
    ['meet 12pm', wed, { summary: 'meet', due: byZone('2026-03-04T11:00:00Z', '2026-03-04T17:00:00Z') }],
    ['meet 13pm', wed, { summary: 'meet', due: byZone('2026-03-04T12:00:00Z', '2026-03-04T18:00:00Z') }],
    ['meet 15am', wed, { summary: 'meet', due: byZone('2026-03-04T02:00:00Z', '2026-03-04T08:00:00Z') }],
    ['meet 18:00 7pm', wed, { summary: 'meet 18:00', due: byZone('2026-03-04T18:00:00Z', '2026-03-05T00:00:00Z') }],
    ['meet at 7:45am 18:00', wed, { summary: 'meet 18:00', due: byZone('2026-03-04T06:45:00Z', '2026-03-04T12:45:00Z') }],
    ['Lunch on friday at 12:30', wed, { summary: 'Lunch', due: byZone('2026-03-06T11:30:00Z', '2026-03-06T17:30:00Z') }],
    ['Taxes on 2025-02-30', wed, { summary: 'Taxes', due: '2025-03-02' }],
    ['Report due friday', wed, { summary: 'Report', due: '2026-03-06' }],
    ['Gym friday', fri, { summary: 'Gym', due: '2026-03-13' }],
    ['Gym next friday', fri, { summary: 'Gym', due: '2026-03-13' }],
    ['Gym thursday', fri, { summary: 'Gym', due: '2026-03-12' }],
    ['Call tuesday', wed, { summary: 'Call', due: '2026-03-10' }],
    ['Call tue', wed, { summary: 'Call', due: '2026-03-10' }],
    ['Call tmrw', wed, { summary: 'Call', due: '2026-03-05' }],
    ['Call tmr', wed, { summary: 'Call', due: '2026-03-05' }],
    ['Call tod', wed, { summary: 'Call', due: '2026-03-04' }],
    ['Team lunch next week', mon, { summary: 'Team lunch', due: '2026-03-09' }],
    ['Team lunch next week', wed, { summary: 'Team lunch', due: '2026-03-09' }],
    ['Team lunch next  week', wed, { summary: 'Team lunch next week' }],
    ['Renew in 3 days', wed, { summary: 'Renew', due: '2026-03-07' }],
    ['Renew in 2 weeks', wed, { summary: 'Renew', due: '2026-03-18' }],
    ['Renew in 1 day', wed, { summary: 'Renew', due: '2026-03-05' }],
    ['Read tomorrow friday', wed, { summary: 'Read friday', due: '2026-03-05' }],
    ['CALL TOMORROW 9AM !HIGH', wed, { summary: 'CALL', priority: 1, due: byZone('2026-03-05T08:00:00Z', '2026-03-05T14:00:00Z') }],
    ['Trip starting 2026-04-01 due 2026-04-03', wed, { summary: 'Trip', start: '2026-04-01', due: '2026-04-03' }],
    ['Trip starts tomorrow', wed, { summary: 'Trip', start: '2026-03-05' }],
    ['Every friday', wed, { summary: 'Every friday', }],
    ['Clean every last friday', wed, { summary: 'Clean', rrule: 'FREQ=MONTHLY;BYDAY=-1FR', due: '2026-03-27' }],
    ['Clean every 2nd tue of the month', wed, { summary: 'Clean', rrule: 'FREQ=MONTHLY;BYDAY=2TU', due: '2026-03-10' }],
    ['Clean every first weekday', wed, { summary: 'Clean', rrule: 'FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1', due: '2026-04-01' }],
    ['Gym every fri and mon', wed, { summary: 'Gym', rrule: 'FREQ=WEEKLY;BYDAY=FR,MO', due: '2026-03-06' }],
    ['Gym every mon,wed & fri', wed, { summary: 'Gym', rrule: 'FREQ=WEEKLY;BYDAY=MO,WE,FR', due: '2026-03-04' }],
    ['Gym every mon and monday', wed, { summary: 'Gym', rrule: 'FREQ=WEEKLY;BYDAY=MO', due: '2026-03-09' }],
    ['Gym every 0 days', wed, { summary: 'Gym', rrule: 'FREQ=DAILY', due: '2026-03-04' }],
    ['Gym every 2 weeks', wed, { summary: 'Gym', rrule: 'FREQ=WEEKLY;INTERVAL=2', due: '2026-03-04' }],
    ['Gym every year', wed, { summary: 'Gym', rrule: 'FREQ=YEARLY', due: '2026-03-04' }],
    ['Gym weekdays', sat, { summary: 'Gym', rrule: 'FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR', due: '2026-03-09' }],
    ['Gym EVERY   WEEK', wed, { summary: 'Gym', rrule: 'FREQ=WEEKLY', due: '2026-03-04' }],
    // A start day with a time but no due day: the due falls on the start day, not before it.
    ['Report starts friday 9am', wed, {
      summary: 'Report', start: '2026-03-06', due: byZone('2026-03-06T08:00:00Z', '2026-03-06T14:00:00Z'),
    }],
    ['Standup every weekday 9:30 from monday', sat, {
      summary: 'Standup', rrule: 'FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR', start: '2026-03-09',
      due: byZone('2026-03-09T08:30:00Z', '2026-03-09T13:30:00Z'),
    }],
    ['Gym every tue 7pm starting monday', wed, {
      summary: 'Gym', rrule: 'FREQ=WEEKLY;BYDAY=TU', start: '2026-03-09', due: byZone('2026-03-10T18:00:00Z', '2026-03-10T23:00:00Z'),
    }],
    ['Report starts friday 9am due thursday', wed, {
      summary: 'Report', start: '2026-03-06', due: byZone('2026-03-05T08:00:00Z', '2026-03-05T14:00:00Z'),
    }],
  ])('%j', (input, reference, fields) => {
    expect(parseQuickAdd(input, reference)).toEqual({ ...none, ...fields });
  });

  it('gives a whole day when no time was typed, in every zone', () => {
    // A day ahead across the spring change in both zones.
    expect(parseQuickAdd('Call in 30 days', local(2026, 3, 1, 23, 30)).due).toBe('2026-03-31');
  });
});
