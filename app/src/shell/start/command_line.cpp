/*
 * Turns the raw argv into UTF-8 strings, scans them for the launch options, and supplies the help
 * and version texts printed for those actions.
 */
#include "shell/start/command_line.hpp"

#include "identity.hpp"
#include "text/text.hpp"

namespace quorvel {

CommandLine scan_arguments(std::span<const std::string> arguments) {
  CommandLine line;
  for (const std::string& argument : arguments) {
    // Help or version returns at once, so later arguments are never read; flags seen earlier stay
    // set in line.flags.
    if (argument == "-h" || argument == "--help") {
      line.action = CommandLine::Action::Help;
      return line;
    }
    if (argument == "-V" || argument == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    }
    // An unknown argument matches no branch and is ignored; a repeated flag is simply set again.
    if (argument == "--hidden")
      line.flags.hidden = true;
    else if (argument == "--quick-add")
      line.flags.quick_add = true;
    else if (argument == "--show")
      line.flags.show = true;
    else if (argument == "--sync")
      line.flags.sync = true;
    else if (argument == "--quit")
      line.flags.quit = true;
  }
  return line;
}

std::vector<std::string> arguments_after_program(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // Starts at 1 to skip argv[0]; a null entry becomes an empty string instead of being
  // dereferenced.
  for (int i = 1; i < argc; ++i) arguments.push_back(tasks_core::lossy_utf8(argv[i] ? argv[i] : ""));
  return arguments;
}

std::string usage_text() {
  return "Usage: quorvel [OPTION]\n"
         "\n"
         "  --hidden       start in the background (used when starting at login)\n"
         "  --quick-add    open the quick add box (bind this to a keyboard shortcut)\n"
         "  --show         show the main window\n"
         "  --sync         sync now\n"
         "  --quit         quit the running Quorvel\n"
         "  -V, --version  print the version and exit\n"
         "  -h, --help     print this help and exit\n";
}

// Joins the product name and the version with one space and ends the line with a line feed.
std::string version_line() { return std::string(kIdentity.product_name) + " " + std::string(kIdentity.version) + "\n"; }

}  // namespace quorvel
