// The files of the data folder: reading one whole, and replacing one in a single step (temporary file, flush, rename).
#pragma once

#include <cstdint>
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

// Replaces `target` with `bytes`: creates the missing folders (private, see
// platform::create_private_folders), writes the temporary file (private, 0600) and
// flushes it to the disk, renames it over the target, then flushes the folder. Either the old or
// the new content is in place afterwards, also after a crash or power loss. Writes that share a
// temporary file (several threads saving one file) run one after another. Runs on the caller's
// thread. Failures are CoreError::Storage with the operating system's description; after a failed
// rename the temporary file may stay behind, and the next write replaces it. A failure to flush the
// folder is reported too, although the new content is then already in place: the caller's retry
// writes the same bytes again.
Status write_atomic(const std::filesystem::path& target, std::string_view bytes);

// How keep_beside keeps a file.
enum class KeepBeside : std::uint8_t {
  Move,  // the file leaves its name
  Copy,  // the file stays; a copy of its bytes is made
};

// Keeps the file under a name of its own beside it, "<stem>.<UTC time>.<what>.json"
// ("tasks-cache.json" gives "tasks-cache.20250301T081500Z.corrupt.json"), with "-2", "-3", …
// after the time when that name is taken (up to "-100"): a file already there is never replaced. The time is
// tasks_core::now(). Answers the new name; failures are CoreError::Storage (the file is then where
// it was), a missing file CoreError::NotFound.
Result<std::filesystem::path> keep_beside(const std::filesystem::path& file, std::string_view what, KeepBeside how);

}  // namespace tasks_core
