// The fixture page's entry module: draws the window's root and reports the window ready, as the web UI does.
import { rootLabel, whenReady } from './helper.js';

const bridge = window.__QUORVEL__;
const root = document.createElement('div');
root.dataset.root = rootLabel(bridge);
document.getElementById('root').append(root);

if (bridge) whenReady(() => bridge.invoke('window_ready', {}).catch(() => {}));
