// The tray icon over AppIndicator (a StatusNotifierItem with its menu exported over D-Bus): built from the tray model, each menu item reporting its id.
//
// AppIndicator reports no clicks on the icon itself: every click opens the menu (whose first item
// shows the main window) and a middle click activates the first item. Its title stands in for the
// tooltip. A desktop without a StatusNotifier host shows no icon: the tray follows the host's
// coming and going and reports it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/shell_port.hpp"
#include "status_notifier_host.hpp"

typedef struct _AppIndicator AppIndicator;

namespace quorvel {

// Main thread only.
class AppIndicatorTray final : public TrayService {
 public:
  // Called on the main thread with the id of each menu item clicked.
  using OnItem = std::function<void(std::string_view id)>;

  // Called on the main thread when a desktop starts or stops showing the built icon.
  using OnShown = std::function<void(bool shown)>;

  // The icon is `icon_folder`/notification-icon.png.
  AppIndicatorTray(std::filesystem::path icon_folder, OnItem on_item, OnShown on_shown);
  ~AppIndicatorTray() override;

  // Builds the indicator once: a second build is refused. An indicator that was created counts as
  // built, whether or not a desktop shows it.
  tasks_core::Status build(const TrayModel& model) override;
  // A StatusNotifier host is registered now; false before the icon is built.
  bool shown() override;

 private:
  std::filesystem::path icon_folder_;
  OnItem on_item_;
  OnShown on_shown_;
  AppIndicator* indicator_ = nullptr;
  std::unique_ptr<StatusNotifierHostWatch> host_;
};

}  // namespace quorvel
