/*
 * Decides from the executable's location whether this copy counts as installed, and so offers
 * updates.
 */
#include "commands/update_support.hpp"

#include <system_error>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "text/text.hpp"

namespace quorvel {

namespace {

// Full Unicode lower-casing, independent of the user's locale.
std::string unicode_lower(const std::string& utf8) {
  std::string out;
  icu::UnicodeString::fromUTF8(utf8).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace

bool updates_supported(const std::optional<std::filesystem::path>& executable, const EnvironmentLookup& environment) {
  if (!executable || executable->empty()) return false;

  // With the error_code overload, a failed check counts as no uninstaller and falls through to the
  // folder test.
  std::error_code error;
  if (std::filesystem::exists(executable->parent_path() / "uninstall.exe", error)) return true;

  // Both sides are lower-cased with the root locale, so "C:\PROGRAM FILES\..." matches a value of
  // "C:\Program Files".
  const std::string path = unicode_lower(tasks_core::lossy_utf8(executable->string()));
  if (!environment) return false;
  for (const char* name : kProgramFolderVariables) {
    const std::optional<std::string> value = environment(name);
    // An unset, empty or non-UTF-8 variable is skipped, and the next one is tried.
    if (!value || value->empty() || !tasks_core::is_valid_utf8(*value)) continue;
    if (path.starts_with(unicode_lower(*value))) return true;
  }
  return false;
}

}  // namespace quorvel
