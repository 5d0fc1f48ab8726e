// A second module of the fixture page, so that module imports from the app scheme are exercised.
export function rootLabel(bridge) {
  return bridge ? bridge.label : 'no-bridge';
}

// Runs `send` once, at the next frame or after 60 ms, whichever comes first (a hidden view draws no frame).
export function whenReady(send) {
  let sent = false;
  const fire = () => {
    if (sent) return;
    sent = true;
    send();
  };
  window.requestAnimationFrame(fire);
  window.setTimeout(fire, 60);
}
