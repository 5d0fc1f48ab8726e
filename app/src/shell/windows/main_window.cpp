#include "shell/windows/main_window.hpp"

namespace quorvel {

void show_main_window(const ShellApp& app) {
  WindowService& windows = *app.shell().windows;
  if (!windows.exists(kMainWindow)) return;
  // Failures are ignored: each step is worth trying on its own.
  (void)windows.unminimize(kMainWindow);
  (void)windows.show(kMainWindow);
  (void)windows.set_focus(kMainWindow);
}

}  // namespace quorvel
