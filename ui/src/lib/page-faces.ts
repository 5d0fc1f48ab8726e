// The faces of the page's font loaded ahead of a first layout. The font (Inter) comes as one file
// per range of characters, each read when the page first lays out text in its range; until it is
// in, the engine lays that text out in a stand-in face it looks up through the desktop's font
// configuration, for every size and weight on the screen, and lays it all out again once the file
// arrives. Read first, the files cost a few milliseconds; the look-ups cost far more in a fresh web
// process.

/** The page's text font (see styles/index.css); its weights share one file per range. */
export const PAGE_FONT = '16px "Inter Variable"';

/** The longest a first screen waits for its faces: the files are the program's own, read at once. */
export const FACES_WAIT_MS = 150;

/**
 * Loads the faces of the page's font that the characters of `text` fall in, and settles once they
 * are in, or failed, or FACES_WAIT_MS has passed.
 */
export function loadPageFaces(text: string, fonts: FontFaceSet | undefined = pageFonts()): Promise<void> {
  if (!fonts) return Promise.resolve();
  return new Promise<void>((done) => {
    const timer = setTimeout(done, FACES_WAIT_MS);
    const settle = () => {
      clearTimeout(timer);
      done();
    };
    fonts.load(PAGE_FONT, text).then(settle, settle);
  });
}

function pageFonts(): FontFaceSet | undefined {
  return typeof document === 'undefined' ? undefined : document.fonts;
}
