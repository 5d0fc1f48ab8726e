// What the shell writes into the page script for each view: the channel the calls go to, the key
// they carry, the window's label, and the names of the shell's own calls and events.

/** The names the native side answers the bridge's own calls to (capability.hpp, update_calls.hpp). */
export interface ShellCallNames {
  readonly listen: string;
  readonly unlisten: string;
  readonly version: string;
  readonly updaterCheck: string;
  readonly updaterDownload: string;
  readonly updaterInstall: string;
  readonly restart: string;
  readonly draftKeep: string;
  readonly draftRead: string;
  readonly theme: string;
}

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
  readonly calls: ShellCallNames;
  /** The event the update download's progress arrives as, while the download runs. */
  readonly downloadEvent: string;
}
