// What the launch flags do, at the first launch and when a second start hands its command line over.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "shell/shell_app.hpp"
#include "shell/start/command_line.hpp"

namespace quorvel {

// Applies the flags (main thread): "--quit" ends the program with 0 and nothing else is looked
// at; "--quick-add" opens the box, then shows the main window when "--show" is set too; without
// it the main window is shown for "--show" or, for a second start only, when neither "--hidden"
// nor "--sync" is set; "--sync" then starts a synchronisation on the runtime without waiting.
void apply_launch_flags(const ShellApp& app, const LaunchFlags& flags, bool first_launch);

// A second start's command line (its program path first; the working folder is not used). A help
// or version option shows the main window and drops every flag; otherwise the flags are applied as
// a second start's. Main thread.
void on_second_instance(const ShellApp& app, std::span<const std::string> arguments,
                        const std::filesystem::path& working_folder);

}  // namespace quorvel
