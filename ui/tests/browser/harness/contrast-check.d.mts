// Types of contrast-check.mjs (plain JavaScript, so that the end-to-end test can send it to WebKit).
export interface LowContrastText {
  text: string;
  ratio: number;
  needed: number;
  color: string;
  background: string;
}

/** `void` as well: the page runs it with no argument too (`page.evaluate(lowContrastTexts)`). */
export function lowContrastTexts(options?: { indicators?: boolean } | void): LowContrastText[];
