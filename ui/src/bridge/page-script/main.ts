// The page script's entry. vite.page-script.config.ts builds it into one classic script that the
// program embeds and puts into the top frame of each of its pages before any page script runs;
// the shell writes the view's settings, a JSON object, in place of the name declared below
// (desktop/webview/bridge/bridge_script.cpp).
import { installBridge } from './install';
import type { PageScriptSettings } from './settings';

declare const QUORVEL_PAGE_SCRIPT_SETTINGS: PageScriptSettings;

installBridge(window, QUORVEL_PAGE_SCRIPT_SETTINGS);
