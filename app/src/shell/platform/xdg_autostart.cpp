/*
 * Writes, checks and deletes the XDG autostart desktop entry. autostart_entry_path locates the
 * file, autostart_program picks what it starts, and autostart_entry_text builds the text, with
 * exec_line and exec_argument quoting the Exec value. XdgAutostart joins these to an Environment.
 * exists reads back only the Hidden key of the [Desktop Entry] group.
 */
#include "shell/platform/xdg_autostart.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "identity.hpp"
#include "store/data_file.hpp"

namespace quorvel {

namespace {

// Strips spaces, tabs and carriage returns, the last for files with CRLF line ends; a line holding
// nothing else gives an empty text.
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// True when the entry's [Desktop Entry] group sets Hidden=true.
bool says_hidden(std::istream& in) {
  std::string line;
  bool in_main_group = false;
  while (std::getline(in, line)) {
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '[') {
      // Any other group header ends the main group, so a Hidden key under a later group such as
      // [Desktop Action x] is ignored.
      in_main_group = text == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const auto equals = text.find('=');
    if (equals == std::string::npos) continue;
    if (trim(std::string_view(text).substr(0, equals)) == "Hidden") {
      // The first Hidden key decides, and only the exact value "true" hides, so "True" does not.
      return trim(std::string_view(text).substr(equals + 1)) == "true";
    }
  }
  return false;
}

}  // namespace

std::string exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    // The first pass does the Exec quoting: 50% becomes "50%%" and a"b becomes "a\"b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  // The second pass applies the string escape to the whole quoted text, so backslashes from the
  // first pass double again: a"b ends as "a\\"b".
  for (const char c : quoted) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string exec_line(std::string_view program, std::string_view argument) {
  // GLib's launcher checks that the first argument names a program before it turns "%%" back into
  // "%", so it refuses an entry whose program path holds "%". Such a path is handed to the shell,
  // which receives it as $0 once the field codes have been expanded.
  if (program.find('%') != std::string_view::npos) {
    // The fixed script becomes the shell's command, the program path its $0 and `argument` the
    // rest, which exec hands on unchanged.
    return "/bin/sh -c " + exec_argument("exec \"$0\" \"$@\"") + " " + exec_argument(program) + " " +
           std::string(argument);
  }
  return exec_argument(program) + " " + std::string(argument);
}

std::string autostart_entry_text(const std::filesystem::path& program, std::string_view argument) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + std::string(kIdentity.product_name) + "\n";
  text += "Comment=" + std::string(kIdentity.description) + "\n";
  text += "Exec=" + exec_line(program.native(), argument) + "\n";
  text += "Icon=" + std::string(kIdentity.identifier) + "\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

std::optional<std::filesystem::path> autostart_entry_path(Environment& environment) {
  std::filesystem::path config;
  // Only a value starting with "/" is taken; an empty or relative one falls back to HOME, which is
  // not itself checked for being absolute.
  if (auto value = environment.variable("XDG_CONFIG_HOME"); value && !value->empty() && (*value)[0] == '/') {
    config = *value;
  } else if (auto home = environment.variable("HOME"); home && !home->empty()) {
    config = std::filesystem::path(*home) / ".config";
  } else {
    return std::nullopt;
  }
  return config / "autostart" / kAutostartFileName;
}

std::optional<std::filesystem::path> autostart_program(Environment& environment) {
  if (auto image = environment.variable("APPIMAGE"); image && !image->empty()) return std::filesystem::path(*image);
  return environment.executable_path();
}

XdgAutostart::XdgAutostart(std::shared_ptr<Environment> environment, std::string argument)
    : environment_(std::move(environment)), argument_(std::move(argument)) {}

tasks_core::Result<std::filesystem::path> XdgAutostart::entry_path() {
  auto path = autostart_entry_path(*environment_);
  if (!path) return tasks_core::CoreError::storage("Neither XDG_CONFIG_HOME nor HOME is set");
  return *path;
}

tasks_core::Result<bool> XdgAutostart::exists() {
  auto path = entry_path();
  if (!path.ok()) return std::move(path).error();
  std::error_code error;
  // The error_code form keeps a failed check apart from plain absence, and only absence answers
  // false.
  const bool present = std::filesystem::exists(*path, error);
  if (error) return tasks_core::CoreError::storage(error.message());
  if (!present) return false;
  std::ifstream in(*path);
  if (!in) return tasks_core::CoreError::storage(std::strerror(errno));
  return !says_hidden(in);
}

tasks_core::Status XdgAutostart::add() {
  auto path = entry_path();
  if (!path.ok()) return std::move(path).error();
  auto program = autostart_program(*environment_);
  // With no APPIMAGE and an unreadable /proc/self/exe, nothing is written.
  if (!program) return tasks_core::CoreError::storage("The program's path is unknown");
  return tasks_core::write_atomic(*path, autostart_entry_text(*program, argument_));
}

tasks_core::Status XdgAutostart::remove() {
  auto path = entry_path();
  if (!path.ok()) return std::move(path).error();
  std::error_code error;
  // remove reports no error for a missing file, so deleting an absent entry succeeds.
  std::filesystem::remove(*path, error);
  if (error) return tasks_core::CoreError::storage(error.message());
  return {};
}

}  // namespace quorvel
