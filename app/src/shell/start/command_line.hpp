// The command line: the launch flags, the help and version options, the usage text and the version line.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// What the options ask for; all false unless given.
struct LaunchFlags {
  bool hidden = false;     // "--hidden": start in the background
  bool quick_add = false;  // "--quick-add": open the quick-add box
  bool show = false;       // "--show": show the main window
  bool sync = false;       // "--sync": start a synchronisation
  bool quit = false;       // "--quit": end the program; every other flag is then ignored

  bool operator==(const LaunchFlags&) const = default;
};

struct CommandLine {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  // The flags seen before a help or version option (which ignores them).
  LaunchFlags flags;

  bool operator==(const CommandLine&) const = default;
};

// Reads the arguments that follow the program's path. Each is compared byte for byte with the
// options (case matters; options take no value and have no other form); others are ignored. The
// first "-h"/"--help" or "-V"/"--version" ends the scan and decides the action.
CommandLine scan_arguments(std::span<const std::string> arguments);

// The arguments after the program's path (argv[0]), each turned into UTF-8 text with every invalid
// sequence replaced by U+FFFD.
std::vector<std::string> arguments_after_program(int argc, const char* const* argv);

// The nine lines of the usage text, each ending in a line feed.
std::string usage_text();
// "Quorvel 1.0.0" and a line feed: the product name and the version.
std::string version_line();

}  // namespace quorvel
