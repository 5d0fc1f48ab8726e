// The bench's probe in the page (run as a script in the real program and in Chromium alike): the
// keys the page received, and the time from a key press or a press of the pointer to the end of the frame that
// shows its outcome, each read by the bench through window.__benchProbe.
if (!window.__benchProbe) {
  const probe = { keys: [], armed: null, result: null };
  window.__benchProbe = probe;
  addEventListener('keydown', (event) => {
    probe.keys.push([performance.timeOrigin + performance.now(), event.key, event.repeat]);
    const armed = probe.armed;
    if (armed && armed.on === 'key') {
      probe.armed = null;
      armed.start(event);
    }
  }, true);
  // A row is selected as the pointer goes down on it.
  addEventListener('pointerdown', (event) => {
    const armed = probe.armed;
    if (armed && armed.on === 'pointer') {
      probe.armed = null;
      armed.start(event);
    }
  }, true);
  probe.selected = () => {
    const row = document.querySelector('[data-slot="task-listbox"] [role="option"][aria-selected="true"]');
    return row ? { id: row.dataset.taskId, pos: Number(row.getAttribute('aria-posinset')),
      title: row.querySelector('[data-slot="row-title"]')?.textContent ?? '' } : null;
  };
  probe.detailTitle = () => document.querySelector('[data-slot="detail-title"]')?.value ?? null;
  // Settles after the next frame has been drawn: its callbacks run before its drawing, a task
  // queued from there after it.
  // Answers when the frame began (its callbacks) and when it was drawn.
  probe.afterFrame = () => new Promise((done) => requestAnimationFrame(() => {
    const began = performance.now();
    setTimeout(() => done([began, performance.now()]), 0);
  }));
  // Arms the probe for the next key press (or press of the pointer): from it, frames are waited for until
  // settled(start) answers a result or 10 s have gone by.
  probe.arm = (on, settled) => {
    probe.result = null;
    probe.armed = { on, start: (event) => {
      const start = performance.now();
      const result = { queuedMs: start - event.timeStamp, scriptMs: null };
      // After the page's own listeners (on the window too, added before): what they drew at once.
      if (on === 'key') addEventListener('keydown', () => queueMicrotask(() => { result.scriptMs = performance.now() - start; }), { once: true });
      (async () => {
        for (;;) {
          const [began, drawn] = await probe.afterFrame();
          const outcome = settled(start, drawn, began);
          if (outcome) return (probe.result = { ...result, ...outcome, ms: outcome.ms ?? drawn - start });
          if (drawn - start > 10_000) return (probe.result = { error: 'the page did not show the outcome within 10 s' });
        }
      })();
    } };
  };
  // The selection moved off `from` and the detail pane shows the selected task; rowMs: to the end
  // of the first frame that showed the selected row; frameMs: what the engine took to draw the
  // frame that showed the pane (its style, layout and painting, after the page's script).
  probe.detailFollows = (from) => {
    let rowMs = null;
    return (start, drawn, began) => {
      const now = probe.selected();
      if (!now || now.id === from) return null;
      rowMs ??= drawn - start;
      return probe.detailTitle() === now.title ? { pos: now.pos, rowMs, frameMs: drawn - began } : null;
    };
  };
  // Arms the probe for a key typed into the search filter: settled once the list box has not
  // changed for 300 ms, drawn by the first frame after its last change.
  probe.armSearch = () => {
    const box = document.querySelector('[data-slot="task-listbox"]');
    let changed = 0;
    const watch = new MutationObserver(() => {
      changed = performance.now();
    });
    watch.observe(box, { subtree: true, childList: true, attributes: true, characterData: true });
    const frames = [];
    probe.arm('key', (start, drawn) => {
      frames.push(drawn);
      const last = Math.max(changed, start);
      if (drawn - last < 300) return null;
      watch.disconnect();
      return { ms: (frames.find((f) => f > last) ?? drawn) - start };
    });
  };
  // Records each frame's wall time and the selected row's place until stopFrames() answers them.
  probe.recordFrames = () => {
    probe.frames = [];
    probe.recording = true;
    const record = () => {
      probe.frames.push([performance.timeOrigin + performance.now(), probe.selected()?.pos ?? 0]);
      if (probe.recording) requestAnimationFrame(record);
    };
    requestAnimationFrame(record);
  };
  // The wall time of the frame that first showed the selection where it is now.
  probe.settledAt = () => {
    const frames = probe.frames;
    let i = frames.length - 1;
    while (i > 0 && frames[i - 1][1] === frames[i][1]) i -= 1;
    return frames[i]?.[0] ?? 0;
  };
  probe.stopFrames = () => {
    probe.recording = false;
    return probe.frames;
  };
}
