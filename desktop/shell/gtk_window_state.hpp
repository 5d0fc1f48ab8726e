// The window-state memory over GTK 3: each window's size, position, maximized, decorations and full screen, kept in .window-state.json of the data folder.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "shell/shell_port.hpp"
#include "shell/windows/window_state.hpp"

namespace quorvel {

// Main thread only. Never shows a window and never remembers whether one is visible. The file is
// read once, at the first use; an unreadable file counts as empty. Window positions are kept only
// on X11 (a Wayland compositor places windows itself and tells no position).
class GtkWindowState final : public WindowStateMemory {
 public:
  using Lookup = std::function<GtkWindow*(std::string_view label)>;

  GtkWindowState(std::filesystem::path file, Lookup lookup);

  // Follows the window from now on, so that its normal size and position are known also while it
  // is maximized, full screen or hidden.
  void watch(std::string_view label, GtkWindow* window);

  // Gives the window its remembered geometry (a position off every monitor is brought onto the
  // primary one); without a record it is left as built.
  tasks_core::Status restore(std::string_view label) override;
  // Remembers the window as it is (or as it was last seen, when hidden) and writes the file. A
  // window never shown keeps its earlier record.
  tasks_core::Status save(std::string_view label) override;

  // Called from the main loop once GTK has taken in a window's new geometry.
  void look_at(std::string_view label, GtkWindow* window);

  struct Watch {
    GtkWindowState* memory;
    std::string label;
    bool queued;
  };

  struct Seen {
    std::optional<WindowGeometry> normal;  // size and position while neither maximized nor full screen
    bool maximized = false;
    bool fullscreen = false;
  };

  // How the window was last seen (or restored), if at all.
  const Seen* seen(std::string_view label) const;

 private:
  WindowStates& states();

  std::filesystem::path file_;
  Lookup lookup_;
  std::optional<WindowStates> states_;
  std::map<std::string, Seen, std::less<>> seen_;
  std::vector<std::unique_ptr<Watch>> watches_;
};

}  // namespace quorvel
