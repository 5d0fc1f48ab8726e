#include "commands/shell_commands.hpp"

#include <utility>

#include "commands/link_target.hpp"
#include "commands/update_support.hpp"
#include "shell/main_thread.hpp"
#include "shell/quick_add/quick_add.hpp"
#include "shell/quick_add/shortcut.hpp"

namespace quorvel::commands {

Answer<NoAnswer> quit_app(const CommandContext& context) {
  context.shell.shell().exit->request_exit(0);
  return NoAnswer{};
}

Answer<NoAnswer> open_link(const CommandContext& context, const std::string& url) {
  auto link = link_to_open(url);
  if (!link.ok()) return std::move(link).error();
  if (auto opened = context.shell.shell().links->open(*link); !opened.ok()) return std::move(opened).error();
  return NoAnswer{};
}

Answer<bool> updates_supported(const CommandContext& context) {
  const auto& environment = context.shell.shell().environment;
  const bool supported = quorvel::updates_supported(
      environment->executable_path(), [&environment](const char* name) { return environment->variable(name); });
  return supported;
}

Answer<NoAnswer> suspend_shortcut(const CommandContext& context, const bool& suspend) {
  const ShellPort& port = context.shell.shell();
  if (suspend) {
    // The stored shortcut error stays: the shortcut is only paused while a new one is recorded.
    (void)run_on_main(*port.main_thread, [shortcut = port.shortcut] { (void)shortcut->unregister_all(); });
  } else {
    std::optional<std::string> error =
        register_quick_add_shortcut(context.shell, current_settings(context.app.state()).quick_add_shortcut);
    *context.app.state().shortcut_error.lock() = std::move(error);
  }
  return NoAnswer{};
}

Answer<NoAnswer> hide_quick_add(const CommandContext& context) {
  quorvel::hide_quick_add(context.shell);
  return NoAnswer{};
}

Answer<NoAnswer> window_ready(const CommandContext& context) {
  quorvel::window_ready(context.shell, context.window);
  return NoAnswer{};
}

}  // namespace quorvel::commands
