// The files of the data folder: reading one whole, and replacing one in a single step (temporary file, flush, rename).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/files.hpp"

namespace tasks_core {

// The whole file. A missing file is CoreError::NotFound, any other failure (no access, a folder,
// an I/O error) CoreError::Storage; both carry the operating system's description.
Result<std::string> read_file(const std::filesystem::path& path);

// The same, in memory of its own rather than a string: for a large file that is read once and
// dropped after parsing (see platform::FileBytes).
Result<platform::FileBytes> read_large_file(const std::filesystem::path& path);

// The temporary file of a target: its extension replaced by "tmp" ("settings.json" gives
// "settings.tmp"; "notes" gives "notes.tmp"; "x.tmp" gives "x.tmp.tmp" so that the two never coincide).
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Replaces `target` with `bytes`: creates the missing folders, writes the temporary file and
// flushes it to the disk, renames it over the target, then flushes the folder. Either the old or
// the new content is in place afterwards, also after a crash or power loss. Writes that share a
// temporary file (several threads saving one file) run one after another. Runs on the caller's
// thread. Failures are CoreError::Storage with the operating system's description; after a failed
// rename the temporary file may stay behind, and the next write replaces it. A failure to flush the
// folder is reported too, although the new content is then already in place: the caller's retry
// writes the same bytes again.
Status write_atomic(const std::filesystem::path& target, std::string_view bytes,
                    FileAccess access = FileAccess::Normal);

}  // namespace tasks_core
