// Writing settings.json: every writer goes through here so that the file always holds the record applied last.
#pragma once

#include "state.hpp"

namespace quorvel {

// Takes `settings_file_lock`; the first time, when the file read at start held something that
// was not taken, keeps that file beside (keep_settings_original; when that fails, nothing is
// written and the error is logged). Then copies the settings under their own mutex, writes the copy to
// settings.json (save_settings: a failure is logged only) and releases the lock. Whoever changed
// the record before calling has its change, or a newer one, on the disk when this returns.
void save_settings_file(AppState& state);

}  // namespace quorvel
