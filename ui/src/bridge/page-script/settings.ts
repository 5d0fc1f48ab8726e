// What the shell writes into the page script for each view: the channel the calls go to, the key
// they carry, the window's label, and the event the update download's progress arrives as. The
// calls' names are the command table's (command-bindings.generated.ts).

export interface PageScriptSettings {
  /** The script message handler every call is posted to: window.webkit.messageHandlers[channel]. */
  readonly channel: string;
  /**
   * Sent with every call: the channel is open to every frame of the page, and only this script, in
   * the top frame, knows the key. It stays in the script's closure, out of reach of the page.
   */
  readonly key: string;
  /** The window's label: "main" or "quick-add". */
  readonly label: string;
  /** The event the update download's progress arrives as, while the download runs. */
  readonly downloadEvent: string;
}
