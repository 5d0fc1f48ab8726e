#include "commands/settings_patch.hpp"

#include <utility>

namespace quorvel {

namespace {

template <class T>
tasks_core::Patch<T> to_patch(tasks_core::Nullable<T>&& field) {
  if (field.is_null()) return tasks_core::Patch<T>::clear();
  if (field.has_value()) return tasks_core::Patch<T>::set(std::move(field.value()));
  return tasks_core::Patch<T>::keep();
}

}  // namespace

tasks_core::Result<SettingsPatch> read_settings_patch(const tasks_core::JsonValue& value) {
  tasks_core::JsonFields fields(value, "an object of settings changes");
  SettingsPatch patch;
  patch.close_to_tray = fields.optional("closeToTray", tasks_core::read_bool);
  patch.reminders = fields.optional("reminders", tasks_core::read_bool);
  patch.default_reminder = to_patch(fields.nullable("defaultReminder", tasks_core::read_i64));
  patch.quick_add_shortcut = to_patch(fields.nullable("quickAddShortcut", tasks_core::read_string));
  patch.launch_at_login = fields.optional("launchAtLogin", tasks_core::read_bool);
  if (!fields.ok()) return fields.error();
  return patch;
}

}  // namespace quorvel
