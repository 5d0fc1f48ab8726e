// quorvel-headless: the program's start path over a shell without a display, driven by JSON lines (see README.md).
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "command_lines.hpp"
#include "commands/dispatcher.hpp"
#include "credentials/secret_service_store.hpp"
#include "glib_log.hpp"
#include "glib_main_thread.hpp"
#include "headless_shell.hpp"
#include "libnotify_notifier.hpp"
#include "line_printer.hpp"
#include "line_reader.hpp"
#include "platform/memory.hpp"
#include "runtime.hpp"
#include "shell/platform/app_folders.hpp"
#include "shell/platform/process_environment.hpp"
#include "shell/platform/xdg_autostart.hpp"
#include "shell/shell_app.hpp"
#include "shell/start/command_line.hpp"
#include "shell/start/exit_hook.hpp"
#include "shell/start/launch_flags.hpp"
#include "shell/start/program_start.hpp"
#include "shell/start/setup.hpp"

namespace quorvel::headless {
namespace {

constexpr std::string_view kFailSwitch = "--fail=";
constexpr std::string_view kLibnotifySwitch = "--libnotify";
constexpr std::string_view kReminderWaitSwitch = "--reminder-wait-ms=";

// What read_switches gathers: the services to fail, whether to use libnotify, an optional reminder
// wait, and the arguments left for the program.
struct Start {
  std::set<std::string> failing;
  bool libnotify = false;
  std::optional<std::chrono::milliseconds> reminder_wait;
  std::vector<std::string> program_arguments;
};

// Takes the driver's own switches ("--fail=SERVICE") out of the arguments; the rest is the
// program's command line.
Start read_switches(const std::vector<std::string>& arguments) {
  Start start;
  for (const std::string& argument : arguments) {
    // Each --fail= adds one service; repeating one is harmless because failing is a set, and an
    // unknown name stops the program.
    if (argument.rfind(kFailSwitch, 0) == 0) {
      const std::string service = argument.substr(kFailSwitch.size());
      if (!is_failable_service(service)) fatal_stop("unknown service in " + argument);
      start.failing.insert(service);
    } else if (argument == kLibnotifySwitch) {
      start.libnotify = true;
    } else if (argument.rfind(kReminderWaitSwitch, 0) == 0) {
      const std::string value = argument.substr(kReminderWaitSwitch.size());
      char* end = nullptr;
      // The whole value must parse as a non-negative decimal number. For example
      // "--reminder-wait-ms=250" gives 250 ms, while "25x", an empty value or "-1" stops the
      // program.
      const long long ms = std::strtoll(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || ms < 0) fatal_stop("not a number of milliseconds in " + argument);
      start.reminder_wait = std::chrono::milliseconds(ms);
    } else {
      // Every other argument, unknown switches included, is passed on to the program's own
      // command-line scan.
      start.program_arguments.push_back(argument);
    }
  }
  return start;
}

// {"control":"second-start","args":[...]} and {"control":"stop"}.
void handle_control(const nlohmann::json& line, const ShellApp& app, LinePrinter& printer, GMainLoop* loop) {
  // A control that is not one of the two strings, including a non-string value, falls to the last
  // branch and is echoed with dump().
  const nlohmann::json& control = line["control"];
  if (control == "second-start") {
    std::vector<std::string> arguments;
    // Missing or non-array args give an empty list, and entries that are not strings are dropped.
    if (line.contains("args") && line["args"].is_array()) {
      for (const auto& argument : line["args"]) {
        if (argument.is_string()) arguments.push_back(argument.get<std::string>());
      }
    }
    on_second_instance(app, arguments, {});
    // "done" is printed only after on_second_instance returns.
    printer.print({{"done", "second-start"}});
  } else if (control == "stop") {
    // Stopping only quits the loop; run() then does the shutdown steps.
    g_main_loop_quit(loop);
  } else {
    printer.print({{"error", "unknown control: " + control.dump()}});
  }
}

// {"id":…,"call":"<command>","args":{…},"window":"<label>"}, answered by {"id":…,"ok":<result>} or
// {"id":…,"error":"<text>"} when the command ends (a task's answer may come after later lines').
void handle_call(const std::string& text, const ShellApp& app, const std::shared_ptr<LinePrinter>& printer) {
  // A line that cannot be read as a call is answered with a null id, since no id could be taken
  // from it.
  auto line = read_command_line(text);
  if (!line.ok()) {
    printer->print(answer_line(nullptr, {false, line.error().text}));
    return;
  }
  // The responder holds the printer by shared_ptr and prints the answer with the request's id
  // whenever the reply arrives.
  CommandCall call{
      line->name, line->arguments, line->window,
      Responder(line->name, [printer, id = line->id](CommandReply reply) { printer->print(answer_line(id, reply)); })};
  // A name outside the command table: the shell refuses it in its own words.
  if (!dispatch_command(app, call)) call.responder.answer_error("Command " + line->name + " not found");
}

int run(int argc, char** argv) {
  // The configuration is built before switches are read, so a failing configuration stops even
  // --help and --version.
  tasks_core::Result<AppConfig> config = build_configuration();
  if (!config.ok()) fatal_stop(tasks_core::core_error_message(config.error()));

  const Start start = read_switches(arguments_after_program(argc, argv));
  const CommandLine line = scan_arguments(start.program_arguments);
  // Help and version print and return 0 before logging, the shell or the loop exist.
  if (line.action == CommandLine::Action::Help) {
    print_to_stdout(usage_text());
    return 0;
  }
  if (line.action == CommandLine::Action::Version) {
    print_to_stdout(version_line());
    return 0;
  }

  // Standard output carries the JSON lines, so the log goes to its file only.
  auto environment = std::make_shared<ProcessEnvironment>();
  route_glib_logs();
  // A missing log file is only reported on standard error, and the program keeps running.
  if (auto logging = start_logging(*environment, false); !logging.ok()) {
    std::fprintf(stderr, "quorvel-headless: no log file: %s\n",
                 tasks_core::core_error_message(logging.error()).c_str());
  }
  make_program_files_private(*environment);

  auto printer_handle = std::make_shared<LinePrinter>();
  LinePrinter& printer = *printer_handle;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto main_thread = std::make_shared<GlibMainThread>();
  // One shell object serves every port except the main-thread dispatch and the environment.
  auto shell = std::make_shared<HeadlessShell>(printer_handle, loop, start.failing);
  shell->set_autostart(std::make_shared<XdgAutostart>(environment, "--hidden"));
  std::shared_ptr<LibnotifyNotifier> notifier;
  if (start.libnotify) {
    notifier = std::make_shared<LibnotifyNotifier>();
    shell->set_notifier(notifier);
  }
  AppOptions options;
  // The same wait sets both the first reminder delay and the interval between passes.
  if (start.reminder_wait) {
    options.timings.reminder_start_delay = *start.reminder_wait;
    options.timings.reminder_pass_interval = *start.reminder_wait;
  }
  Runtime runtime(4, 2);
  {
    // The app lives in this block so that it is destroyed before runtime.shutdown() and the loop's
    // last reference is released.
    ShellApp app(ShellPort{.windows = shell,
                           .pointer = shell,
                           .events = shell,
                           .exit = shell,
                           .main_thread = main_thread,
                           .shortcut = shell,
                           .notifier = shell,
                           .tray = shell,
                           .launch_at_login = shell,
                           .links = shell,
                           .window_state = shell,
                           .environment = environment},
                 runtime, tasks_core::make_system_credential_store(), options);
    if (notifier) route_notifier_activations(app, *notifier);

    // Unreadable lines are answered with {"error":text}, and the end of standard input quits the
    // loop just as a stop control does.
    LineReader reader(
        [&printer](const std::string& text) {
          printer.print({{"error", text}});
        },
        [loop] { g_main_loop_quit(loop); });
    // Handlers are tried in the order added, so a line holding both "control" and "call" is taken
    // as a control.
    reader.on("control", [&](const nlohmann::json& control) { handle_control(control, app, printer, loop); });
    // Calls use the text handler because read_command_line parses the raw line itself.
    reader.on_text("call", [&](const std::string& text) { handle_call(text, app, printer_handle); });

    // The setup step runs once the loop is ready; control lines are read from then on.
    (void)main_thread->post([&] {
      // A failing setup stops the program; "ready" is printed and reading starts only after setup
      // succeeds, so no input line is handled before "ready".
      if (auto set_up = setup(app, line.flags); !set_up.ok())
        fatal_stop(tasks_core::core_error_message(set_up.error()));
      printer.print({{"ready", true}});
      reader.start();
    });
    // Blocks until a stop control, the end of standard input or an exit request quits the loop.
    g_main_loop_run(loop);

    // The loop has ended: nothing reaches the main thread any more; the exit hook saves the cache.
    main_thread->close();
    if (notifier) notifier->close();
    on_exit(app);
  }
  runtime.shutdown();
  g_main_loop_unref(loop);
  // The code of the first exit request, or 0 when none came.
  return shell->exit_code();
}

}  // namespace
}  // namespace quorvel::headless

int main(int argc, char** argv) {
  // As the program does, so that commands driven here meet the same allocator.
  tasks_core::platform::tune_allocator();
  // The allocator is tuned before anything else runs, so every allocation in run() uses it.
  return quorvel::headless::run(argc, argv);
}
