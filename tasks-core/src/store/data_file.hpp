// The files of the data folder: reading one whole, and replacing one in a single step (temporary file, flush, rename).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/files.hpp"

namespace tasks_core {

// The whole file, when it is a regular file of at most `max_bytes` bytes (platform::read_file_bytes:
// a link at its name is not followed, a FIFO or a device is refused without waiting). A missing
// file is CoreError::NotFound, any other failure (no access, a folder, a link, a FIFO, a file too
// large, an I/O error) CoreError::Storage with a text that says why.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes);

// The same, in memory of its own rather than a string: for a large file that is read once and
// dropped after parsing (see platform::FileBytes).
Result<platform::FileBytes> read_large_file(const std::filesystem::path& path, std::size_t max_bytes);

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
// tasks_core::now(). Anything but a regular file at the name (a link, a FIFO, a device) is moved,
// whatever `how` says, and never followed or read. Answers the new name; failures are
// CoreError::Storage (the file is then where it was), a missing file CoreError::NotFound.
Result<std::filesystem::path> keep_beside(const std::filesystem::path& file, std::string_view what, KeepBeside how);

// Writes `bytes` into a new private file beside `file`, named as keep_beside names a kept file
// ("tasks-cache.20250301T081500Z.skipped.json" for `what` "skipped"), never over another file.
// Answers its name; failures are CoreError::Storage.
Result<std::filesystem::path> write_beside(const std::filesystem::path& file, std::string_view what,
                                           std::string_view bytes);

// What became of a data file that did not read.
struct SetAside {
  // Where the file was kept; none when it could not be moved and is still in its place.
  std::optional<std::filesystem::path> kept;
  // Why it could not be moved (with no `kept`).
  std::string error;
};

// Moves a data file that did not read out of the program's way, to
// "<stem>.<UTC time>.corrupt.json" (keep_beside), so that nothing it held is lost when the program
// writes the file again. Logs on `target`: a warning "{label} {file} is unreadable ({reason});
// starting fresh", then "{label} {file} was moved aside to {kept}", or the error
// "{label} {file} could not be moved aside ({why}){after}". The caller tells the user.
SetAside set_aside_corrupt(const std::filesystem::path& file, std::string_view target, std::string_view label,
                           std::string_view reason, std::string_view after);

}  // namespace tasks_core
