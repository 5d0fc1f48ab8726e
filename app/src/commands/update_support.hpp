// Whether this copy of the program offers updates: the "updates_supported" command's rule.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvel {

// Reads one environment variable: its bytes, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The variables whose values name the folders that installers put programs in, in the order tried.
inline constexpr const char* kProgramFolderVariables[] = {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"};

// True when the copy at `executable` was installed by the installer:
// - no executable path: false;
// - an entry named "uninstall.exe" (a file or a folder) lies in the executable's folder: true;
// - the executable's path, as text (invalid UTF-8 replaced) and lower-cased, begins with the
//   lower-cased value of one of kProgramFolderVariables that is set, is valid UTF-8 and is not
//   empty: true (a plain text prefix, with no path-separator boundary);
// - otherwise false.
// An empty value is skipped, since every path begins with the empty text and would count as installed.
bool updates_supported(const std::optional<std::filesystem::path>& executable, const EnvironmentLookup& environment);

}  // namespace quorvel
