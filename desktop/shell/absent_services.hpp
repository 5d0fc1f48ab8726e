// The desktop services this front end does not offer yet (the tray and the global shortcut): each refuses with a text, which the program logs or shows as it does any failure of that service.
#pragma once

#include "shell/shell_port.hpp"

namespace quorvel {

class AbsentServices final : public ShortcutService, public TrayService {
 public:
  tasks_core::Status register_shortcut(const Accelerator& accelerator) override;
  tasks_core::Status unregister_all() override;
  tasks_core::Status build(const TrayModel& model) override;
};

}  // namespace quorvel
