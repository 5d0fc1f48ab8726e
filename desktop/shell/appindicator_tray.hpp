// The tray icon over AppIndicator (a StatusNotifierItem with its menu exported over D-Bus): built from the tray model, each menu item reporting its id.
//
// AppIndicator reports no clicks on the icon itself: every click opens the menu (whose first item
// shows the main window) and a middle click activates the first item. Its title stands in for the
// tooltip. A desktop without a StatusNotifier host shows no icon.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "shell/shell_port.hpp"

typedef struct _AppIndicator AppIndicator;

namespace quorvel {

// Main thread only.
class AppIndicatorTray final : public TrayService {
 public:
  // Called on the main thread with the id of each menu item clicked.
  using OnItem = std::function<void(std::string_view id)>;

  // The icon is `icon_folder`/notification-icon.png.
  AppIndicatorTray(std::filesystem::path icon_folder, OnItem on_item);
  ~AppIndicatorTray() override;

  // Builds the indicator once: a second build is refused. An indicator that was created counts as
  // built, whether or not a desktop shows it.
  tasks_core::Status build(const TrayModel& model) override;

 private:
  std::filesystem::path icon_folder_;
  OnItem on_item_;
  AppIndicator* indicator_ = nullptr;
};

}  // namespace quorvel
