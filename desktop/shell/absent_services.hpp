// The desktop services this front end does not offer yet (the tray, the global shortcut, desktop notifications): each refuses with a text, which the program logs or shows as it does any failure of that service.
#pragma once

#include "shell/shell_port.hpp"

namespace quorvel {

class AbsentServices final : public ShortcutService, public Notifier, public TrayService {
 public:
  tasks_core::Status register_shortcut(const Accelerator& accelerator) override;
  tasks_core::Status unregister_all() override;
  tasks_core::Status register_identity(std::string_view app_name, const std::filesystem::path& icon) override;
  tasks_core::Status show_toast(const Toast& toast) override;
  tasks_core::Status build(const TrayModel& model) override;
};

}  // namespace quorvel
