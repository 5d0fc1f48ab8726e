// Launch at login through an XDG autostart entry: a desktop entry in the user's autostart folder, which desktops that follow the autostart specification start at login.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell_port.hpp"

namespace quorvel {

// The entry's file name.
inline constexpr std::string_view kAutostartFileName = "app.quorvel.desktop";

// One argument of an Exec line, quoted by the Desktop Entry rules and escaped as a string value:
// in double quotes, with `"`, `` ` ``, `$` and `\` preceded by a backslash and `%` doubled; then
// every backslash doubled (the string escape that readers undo first) and newline, tab and
// carriage return written as \n, \t and \r.
std::string exec_argument(std::string_view argument);

// The Exec value: the quoted program followed by `argument`; a program path holding "%" is started
// through /bin/sh, since GLib looks the path up before it undoes the doubled "%".
std::string exec_line(std::string_view program, std::string_view argument);

// The entry's text: [Desktop Entry] with Type=Application, Name, Comment (the description), Exec
// (exec_line), Icon and X-GNOME-Autostart-enabled=true.
std::string autostart_entry_text(const std::filesystem::path& program, std::string_view argument);

// $XDG_CONFIG_HOME/autostart/app.quorvel.desktop when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/autostart/app.quorvel.desktop; none without either.
std::optional<std::filesystem::path> autostart_entry_path(Environment& environment);

// The program the entry starts: $APPIMAGE when set and not empty (the mounted path changes on every
// run), else the running executable.
std::optional<std::filesystem::path> autostart_program(Environment& environment);

class XdgAutostart final : public LaunchAtLogin {
 public:
  // `argument` follows the program on the Exec line.
  XdgAutostart(std::shared_ptr<Environment> environment, std::string argument);

  // The entry file is there and does not say Hidden=true. A failure to read it is an error.
  tasks_core::Result<bool> exists() override;
  // Writes the entry through write_atomic (creating the folder).
  tasks_core::Status add() override;
  // Deletes the entry; an absent entry counts as removed.
  tasks_core::Status remove() override;

 private:
  tasks_core::Result<std::filesystem::path> entry_path();

  std::shared_ptr<Environment> environment_;
  std::string argument_;
};

}  // namespace quorvel
