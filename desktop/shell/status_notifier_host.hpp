// Whether a desktop shows StatusNotifier items: the session's StatusNotifierWatcher, watched as it comes and goes, and its word on whether a host is registered.
//
// AppIndicator's item is registered with the watcher whenever there is one, but only a registered
// host (a panel, or GNOME's AppIndicator extension) draws it. Stock GNOME has no watcher at all;
// KDE's watcher can run with no host while the panel restarts.
#pragma once

#include <cstdint>
#include <functional>

#include <gio/gio.h>

namespace quorvel {

// Main thread only.
class StatusNotifierHostWatch {
 public:
  // Called on the main thread whenever the answer changes.
  using OnChange = std::function<void(bool host_present)>;

  // Asks the watcher once at once (a short blocking call, so that the first answer is true from
  // the start), then follows the watcher's name, its host signals and its property changes.
  explicit StatusNotifierHostWatch(OnChange on_change);
  ~StatusNotifierHostWatch();
  StatusNotifierHostWatch(const StatusNotifierHostWatch&) = delete;
  StatusNotifierHostWatch& operator=(const StatusNotifierHostWatch&) = delete;

  bool host_present() const { return present_; }

 private:
  void ask();
  void set(bool present);

  OnChange on_change_;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  guint name_watch_ = 0;
  guint signals_ = 0;
  // Each question is numbered; only the answer to the newest one counts.
  std::uint64_t asked_ = 0;
  bool present_ = false;
};

}  // namespace quorvel
