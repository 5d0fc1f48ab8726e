#include "settings_file.hpp"

#include <mutex>

#include "settings/settings.hpp"

namespace quorvel {

void save_settings_file(AppState& state) {
  // The copy is taken while the file lock is held, so writers reach the disk in the order in which
  // they read the record, and the last write carries the newest record.
  std::lock_guard writing(state.settings_file_lock);
  const tasks_core::Settings copy = current_settings(state);
  tasks_core::save_settings(state.settings_path, copy);
}

}  // namespace quorvel
