// The main page reports ready at once and, once its window is shown, leaves a mark in the shared
// storage; the quick-add page reports ready only when it finds that mark.
const bridge = window.__QUORVEL__;
const MARK = 'quorvel-test-main-shown';

function ready() {
  bridge.invoke('window_ready', {}).catch(() => {});
}

if (bridge && bridge.label === 'main') {
  localStorage.removeItem(MARK);
  ready();
  const watch = window.setInterval(() => {
    if (document.visibilityState !== 'visible') return;
    localStorage.setItem(MARK, 'yes');
    window.clearInterval(watch);
  }, 100);
} else if (bridge) {
  const watch = window.setInterval(() => {
    if (localStorage.getItem(MARK) !== 'yes') return;
    window.clearInterval(watch);
    ready();
  }, 100);
}
