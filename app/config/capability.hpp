// What the pages may call: the program's commands and the few shell calls they make, for the windows main and quick-add.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.hpp"
#include "commands/callers.hpp"

namespace quorvel {

// The updater's and the restart's call names are in update/update_calls.hpp.
// The shell's own calls carry a family and a name ("event:listen"); program commands are bare
// snake_case names.
inline constexpr std::string_view kVersionCall = "app:version";
inline constexpr std::string_view kListenCall = "event:listen";
inline constexpr std::string_view kUnlistenCall = "event:unlisten";
inline constexpr std::string_view kDraftKeepCall = "draft:keep";
inline constexpr std::string_view kDraftReadCall = "draft:read";
inline constexpr std::string_view kThemeCall = "window:theme";

enum class CallKind : std::uint8_t {
  Program,          // a command of the command table: handed to the dispatcher with the window's label
  Version,          // the program's version
  Listen,           // subscribe the window to an event
  Unlisten,         // end a subscription
  UpdaterCheck,     // ask the release manifest for a newer version
  UpdaterDownload,  // download and verify the offered update, its progress to the calling window
  UpdaterInstall,   // hand the verified update to the package installer
  Restart,          // end with code 0 and start again
  DraftKeep,        // keep (or end) the unsent text of one of the window's fields outside the page
  DraftRead,        // the window's kept texts, for its page loaded again
  Theme,            // the page's theme now, light or dark, for what the window shows without it
};

struct CapabilityEntry {
  std::string_view name;
  CallKind kind;
  Callers callers;  // the windows whose pages may make the call
};

// Every call the pages may make: the command table's commands, in its order, then the shell's own
// calls. The quick-add box's page gets only what it uses.
std::span<const CapabilityEntry> capability_table();

// The kind of call when the window may make it. Otherwise an error whose text the page gets:
// "Command {name} not found" for a bare name outside the table, "{name} is not allowed" for a shell
// call outside it (a family and a name, such as the link opener's own), and "{name} is not
// allowed in the window {label}" for a window the call is closed to.
tasks_core::Result<CallKind> check_capability(std::string_view name, std::string_view window);

}  // namespace quorvel
