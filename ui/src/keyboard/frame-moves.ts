// Moves of the selection by key, paced by the page's frames: a held key never runs ahead of the screen.
//
// Trap: a held key's repeats come at the keyboard's rate whatever the page draws. Each one applied
// as it comes queues a drawing per repeat behind a slow frame (the web engine sends the page one key
// at a time, and waits for each), and the selection goes on moving long after the key is released.
// Here a repeat that comes while the frame of the move before it is still to be drawn is dropped:
// the next repeat moves on from the position shown. A press that is not a repeat always moves.

/** Asks for `run` once, when the page draws its next frame. */
export type FrameRequest = (run: () => void) => void;

export interface FrameMoves<P> {
  /**
   * Moves to `to(from)` from the newest position (null: no move). `repeat`: the press is a held
   * key's repeat, dropped while the move before it waits for its frame.
   */
  move(to: (from: P) => P | null, repeat: boolean): void;
}

/** Moves over `current()` (the position as the store holds it), each given to `apply`. */
export function frameMoves<P>(current: () => P, apply: (position: P) => void, nextFrame: FrameRequest): FrameMoves<P> {
  let waiting = false;
  const drawn = () => {
    waiting = false;
  };
  return {
    move(to, repeat) {
      if (repeat && waiting) return;
      const position = to(current());
      if (position === null) return;
      apply(position);
      if (!waiting) {
        waiting = true;
        nextFrame(drawn);
      }
    },
  };
}

/**
 * The page's next frame: its callbacks run before it is drawn, with what was applied before them. A
 * hidden window draws none; a held key's repeats cannot reach it, and a press moves regardless.
 */
export const pageFrame: FrameRequest = (run) => {
  requestAnimationFrame(() => run());
};
