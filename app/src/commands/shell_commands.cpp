#include "commands/shell_commands.hpp"

#include <utility>

#include "commands/link_target.hpp"
#include "commands/update_support.hpp"
#include "shell/main_thread.hpp"
#include "shell/quick_add/quick_add.hpp"
#include "shell/quick_add/shortcut.hpp"

namespace quorvel::commands {

namespace {
constexpr const char* kNull = "null";
}  // namespace

CommandAnswer quit_app(const CommandContext& context) {
  context.shell.shell().exit->request_exit(0);
  return std::string(kNull);
}

CommandAnswer open_link(const CommandContext& context, const std::string& url) {
  auto link = link_to_open(url);
  if (!link.ok()) return std::move(link).error();
  if (auto opened = context.shell.shell().links->open(*link); !opened.ok()) return std::move(opened).error();
  return std::string(kNull);
}

CommandAnswer updates_supported(const CommandContext& context) {
  const auto& environment = context.shell.shell().environment;
  const bool supported = quorvel::updates_supported(
      environment->executable_path(), [&environment](const char* name) { return environment->variable(name); });
  return std::string(supported ? "true" : "false");
}

CommandAnswer suspend_shortcut(const CommandContext& context, const bool& suspend) {
  const ShellPort& port = context.shell.shell();
  if (suspend) {
    // The stored shortcut error stays: the shortcut is only paused while a new one is recorded.
    (void)run_on_main(*port.main_thread, [shortcut = port.shortcut] { (void)shortcut->unregister_all(); });
  } else {
    std::optional<std::string> error =
        register_quick_add_shortcut(context.shell, current_settings(context.app.state()).quick_add_shortcut);
    *context.app.state().shortcut_error.lock() = std::move(error);
  }
  return std::string(kNull);
}

CommandAnswer hide_quick_add(const CommandContext& context) {
  quorvel::hide_quick_add(context.shell);
  return std::string(kNull);
}

CommandAnswer window_ready(const CommandContext& context) {
  quorvel::window_ready(context.shell, context.window);
  return std::string(kNull);
}

}  // namespace quorvel::commands
