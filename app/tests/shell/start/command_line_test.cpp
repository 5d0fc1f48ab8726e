/*
 * Tests command line parsing and the fixed help and version texts. `scan_arguments` compares each
 * argument exactly against known options, ignoring anything else. It sets LaunchFlags until the
 * first help or version option decides the action. `arguments_after_program` skips the program
 * path and converts the remaining raw arguments to text, replacing invalid bytes. The result is
 * then scanned like any other argument list.
 */
#include "shell/start/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using Action = CommandLine::Action;

// The argument order matches the LaunchFlags fields: hidden, quick add, show, sync and quit.
LaunchFlags flags(bool hidden, bool quick_add, bool show, bool sync, bool quit) {
  return LaunchFlags{hidden, quick_add, show, sync, quit};
}

struct Scan {
  std::vector<std::string> arguments;
  CommandLine expected;
};

TEST(CommandLineTest, ScansOptionsExactlyAndTheFirstHelpOrVersionWins) {
  // Flags given before `--help` are kept, while options after the first help or version option are
  // not scanned. That is why `--version --quit` leaves `quit` unset and `-V -h` stays Version.
  const Scan cases[] = {
      {{}, {Action::Run, {}}},
      {{"--hidden"}, {Action::Run, flags(true, false, false, false, false)}},
      {{"--quick-add", "--show"}, {Action::Run, flags(false, true, true, false, false)}},
      {{"--sync", "--quit"}, {Action::Run, flags(false, false, false, true, true)}},
      {{"--hidden", "--show"}, {Action::Run, flags(true, false, true, false, false)}},
      // other case, a value, other forms and strangers are ignored
      {{"--Hidden", "--hidden=1", "/?", "-help", "--SHOW", "report.txt", ""}, {Action::Run, {}}},
      {{"-V"}, {Action::Version, {}}},
      {{"--version", "--quit"}, {Action::Version, {}}},
      {{"-V", "-h"}, {Action::Version, {}}},
      {{"-h", "-V"}, {Action::Help, {}}},
      {{"--sync", "--help"}, {Action::Help, flags(false, false, false, true, false)}},
      {{"--help"}, {Action::Help, {}}},
  };
  for (const Scan& c : cases) {
    const CommandLine line = scan_arguments(c.arguments);
    EXPECT_EQ(line, c.expected) << ::testing::PrintToString(c.arguments);
  }
}

// Each invalid byte becomes a replacement sequence, while the valid text around it stays in place.
TEST(CommandLineTest, ArgumentsBecomeTextWithInvalidBytesReplaced) {
  const char* argv[] = {"/usr/bin/quorvel", "--show",
                        "a\xff"
                        "b",
                        "--hidden\x80"};
  // The count of 4 includes the program path, which is dropped.
  const std::vector<std::string> arguments = arguments_after_program(4, argv);
  EXPECT_EQ(arguments, (std::vector<std::string>{"--show",
                                                 "a\xEF\xBF\xBD"
                                                 "b",
                                                 "--hidden\xEF\xBF\xBD"}));
  // After replacement, the last argument is no longer `--hidden`, so only `--show` takes effect.
  EXPECT_EQ(scan_arguments(arguments), (CommandLine{Action::Run, flags(false, false, true, false, false)}));
}

TEST(CommandLineTest, UsageTextAndVersionLine) {
  EXPECT_EQ(usage_text(),
            "Usage: quorvel [OPTION]\n"
            "\n"
            "  --hidden       start in the background (used when starting at login)\n"
            "  --quick-add    open the quick add box (bind this to a keyboard shortcut)\n"
            "  --show         show the main window\n"
            "  --sync         sync now\n"
            "  --quit         quit the running Quorvel\n"
            "  -V, --version  print the version and exit\n"
            "  -h, --help     print this help and exit\n");
  EXPECT_EQ(version_line(), "Quorvel 1.0.0\n");
}

}  // namespace
}  // namespace quorvel
