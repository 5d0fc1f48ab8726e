// Replacing a file of the data folder in one step: write a temporary file, flush it, rename it over the target.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/files.hpp"
#include "result.hpp"

namespace tasks_core {

// The temporary file of a target: its extension replaced by "tmp" ("settings.json" gives
// "settings.tmp"; "notes" gives "notes.tmp"; "x.tmp" gives "x.tmp.tmp" so that the two never coincide).
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Replaces `target` with `bytes`: creates the missing folders, writes the temporary file and
// flushes it to the disk, renames it over the target, then flushes the folder. Either the old or
// the new content is in place afterwards, also after a crash or power loss. Writes that share a
// temporary file (several threads saving one file) run one after another. Runs on the caller's
// thread. Failures are CoreError::Storage with the operating system's description; after a failed
// rename the temporary file may stay behind, and the next write replaces it.
Status write_atomic(const std::filesystem::path& target, std::string_view bytes,
                    FileAccess access = FileAccess::Normal);

}  // namespace tasks_core
