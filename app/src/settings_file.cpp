#include "settings_file.hpp"

#include <mutex>

#include "base/log.hpp"
#include "settings/settings.hpp"

namespace quorvel {

void save_settings_file(AppState& state) {
  // The copy is taken while the file lock is held, so writers reach the disk in the order in which
  // they read the record, and the last write carries the newest record.
  std::lock_guard writing(state.settings_file_lock);
  if (state.keep_settings_original) {
    auto kept = tasks_core::keep_settings_original(state.settings_path);
    if (!kept.ok()) {
      // The file read at start stays as it is rather than be lost; this change lives in memory.
      tasks_core::log_error(tasks_core::log_target::settings, "settings {} could not be kept beside ({}); not saved",
                            state.settings_path.string(), kept.error().text);
      return;
    }
    if (*kept) {
      tasks_core::log_warn(tasks_core::log_target::settings, "the settings file as it was is kept as {}",
                           (*kept)->string());
    }
    state.keep_settings_original = false;
  }
  const tasks_core::Settings copy = current_settings(state);
  tasks_core::save_settings(state.settings_path, copy);
}

}  // namespace quorvel
