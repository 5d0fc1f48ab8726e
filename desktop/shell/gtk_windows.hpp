// The program's windows over GTK 3, reached by label: the window service and the pointer and monitor queries of the shell's seam.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "shell/shell_port.hpp"

namespace quorvel {

// Main thread only, but for exists() and on_wayland_display(). Every window it holds is built
// hidden and shown only on request; show never shows a window's children beyond what they show
// themselves.
class GtkWindows final : public WindowService, public PointerService {
 public:
  // Builds the quick-add window (hidden, with its page) on request and hands it to add().
  using QuickAddBuilder = std::function<GtkWindow*()>;
  // Called before a window is hidden, so that its state can be kept.
  using BeforeHide = std::function<void(std::string_view label)>;

  GtkWindows(QuickAddBuilder quick_add, BeforeHide before_hide);

  // Holds the window under the label from now on; a destroyed window is forgotten.
  void add(std::string_view label, GtkWindow* window);
  // The window under the label; null when there is none. Main thread.
  GtkWindow* window(std::string_view label) const;
  std::vector<std::string> labels() const;
  // The time of a user's action that happened outside GTK's events (a global shortcut's press):
  // later focus requests use it when it is the newest.
  void note_user_time(guint32 time);

  bool exists(std::string_view label) override;
  tasks_core::Status show(std::string_view label) override;
  tasks_core::Status hide(std::string_view label) override;
  tasks_core::Status unminimize(std::string_view label) override;
  // Raises and focuses the window with the newest time of a user's action the desktop knows of,
  // so that the window manager's rule against stolen focus lets it through.
  tasks_core::Status set_focus(std::string_view label) override;
  tasks_core::Result<bool> is_visible(std::string_view label) override;
  tasks_core::Result<bool> is_focused(std::string_view label) override;
  tasks_core::Status set_position(std::string_view label, ScreenPoint point) override;
  tasks_core::Status center(std::string_view label) override;
  tasks_core::Status create_quick_add_window() override;
  // Decided once, when the windows are made: GDK's display does not change.
  bool on_wayland_display() override;

  std::optional<ScreenPoint> pointer_position() override;
  std::optional<Monitor> monitor_at(ScreenPoint point) override;
  std::optional<Monitor> primary_monitor() override;

 private:
  tasks_core::Result<GtkWindow*> find(std::string_view label) const;
  void forget(GtkWindow* window);

  QuickAddBuilder quick_add_;
  BeforeHide before_hide_;
  std::map<std::string, GtkWindow*, std::less<>> windows_;
  mutable std::mutex labels_mutex_;
  std::set<std::string, std::less<>> labels_;
  guint32 user_time_ = 0;
  bool wayland_ = false;
};

}  // namespace quorvel
