// The process's file mask: what the program and the processes it starts make is private to the user, and a program started for the user gets the user's own mask back.
#pragma once

namespace tasks_core::platform {

// From now on every file and folder this process makes, and those of the processes it starts (the
// web engine's own, which keep the pages' storage), is private to the user: the umask becomes 077.
// Call it once, early, before other threads start.
void keep_new_files_private();

// The umask the process had before keep_new_files_private, for a program started on the user's
// behalf (a browser opening a link), which must not make the user's own files private. To be
// called in the child between fork and exec: async-signal-safe.
void restore_user_file_mask();

}  // namespace tasks_core::platform
