import { describe, expect, it } from 'vitest';
import { frameMoves } from './frame-moves';

/** "p": a press of Down, "r": one of its repeats, "e": a press of End, "f": the page draws a frame. */
type Step = 'p' | 'r' | 'e' | 'f';

/** Rows 0 to 9, the selection on row 0; answers the rows applied in order and the frames asked for. */
function run(steps: readonly Step[]): { applied: number[]; frames: number } {
  let selected = 0;
  const applied: number[] = [];
  let frame: (() => void)[] = [];
  let frames = 0;
  const moves = frameMoves(
    () => selected,
    (row: number) => {
      selected = row;
      applied.push(row);
    },
    (next) => {
      frames += 1;
      frame.push(next);
    },
  );
  for (const step of steps) {
    if (step === 'f') {
      const due = frame;
      frame = [];
      for (const next of due) next();
    } else if (step === 'e') moves.move(() => 9, false);
    else moves.move((from) => (from < 9 ? from + 1 : null), step === 'r');
  }
  return { applied, frames };
}

describe('moves of the selection paced by frames', () => {
  it.each<[string, Step[], number[], number]>([
    ['a press moves at once', ['p'], [1], 1],
    ['presses are never dropped, one frame asked for', ['p', 'p', 'p'], [1, 2, 3], 1],
    ['repeats before the frame are dropped', ['p', 'r', 'r', 'r', 'f'], [1], 1],
    ['a held key moves once a frame', ['p', 'r', 'r', 'f', 'r', 'r', 'f', 'r', 'f'], [1, 2, 3], 3],
    ['a repeat after a drawn frame moves from the position shown', ['p', 'f', 'r', 'r', 'f', 'r'], [1, 2, 3], 3],
    ['a press between repeats still moves', ['p', 'r', 'p', 'r', 'f'], [1, 2], 1],
    ['End jumps even while a repeat waits', ['p', 'r', 'e'], [1, 9], 1],
    ['no move at the end asks for no frame', ['e', 'f', 'p', 'r'], [9], 1],
  ])('%s', (_, steps, applied, frames) => {
    expect(run(steps)).toEqual({ applied, frames });
  });

  it('a key held for 300 repeats over 20 slow frames moves 20 rows and none after its release', () => {
    let selected = 0;
    let frame = () => {};
    const moves = frameMoves(
      () => selected,
      (row: number) => {
        selected = row;
      },
      (next) => {
        frame = next;
      },
    );
    moves.move((from) => from + 1, false);
    for (let repeat = 1; repeat < 300; repeat += 1) {
      moves.move((from) => from + 1, true);
      if (repeat % 15 === 0) frame();
    }
    const released = selected;
    frame();
    expect({ released, after: selected }).toEqual({ released: 20, after: 20 });
  });
});
