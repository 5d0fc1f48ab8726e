#include "commands/command_table.hpp"

#include "commands/account_commands.hpp"
#include "commands/bridge_commands.hpp"
#include "commands/event_commands.hpp"
#include "commands/list_commands.hpp"
#include "commands/reminder_commands.hpp"
#include "commands/settings_commands.hpp"
#include "commands/shell_commands.hpp"
#include "commands/task_commands.hpp"
#include "commands/view_commands.hpp"

namespace quorvel {

namespace {

// The quick-add box's page reads the lists, creates a task, hides its window and says it is ready.
// Program commands are bare snake_case names; the bridge's own calls carry a family and a name.
std::vector<CommandRow> build_table() {
  namespace c = commands;
  return {
      command_row("get_snapshot", Runs::Call, Callers::MainAndQuickAdd, c::get_snapshot),
      command_row("get_status", Runs::Call, Callers::Main, c::get_status),
      command_row("connect", Runs::Network, Callers::Main, c::connect, arg::connect_args("args")),
      command_row("sign_out", Runs::Network, Callers::Main, c::sign_out),
      command_row("sync_now", Runs::Network, Callers::Main, c::sync_now),
      command_row("create_task", Runs::Task, Callers::MainAndQuickAdd, c::create_task, arg::text("listId"),
                  arg::new_task("task")),
      command_row("update_task", Runs::Task, Callers::Main, c::update_task, arg::text("id"), arg::task_patch("patch")),
      command_row("update_tasks", Runs::Task, Callers::Main, c::update_tasks, arg::task_updates("updates")),
      command_row("move_task", Runs::Task, Callers::Main, c::move_task, arg::text("id"), arg::text("listId")),
      command_row("delete_tasks", Runs::Task, Callers::Main, c::delete_tasks, arg::text_list("ids")),
      command_row("undo_delete", Runs::Task, Callers::Main, c::undo_delete, arg::unsigned64("token")),
      command_row("resolve_conflict", Runs::Task, Callers::Main, c::resolve_conflict, arg::text("id"),
                  arg::resolution("resolution")),
      command_row("task_history", Runs::Call, Callers::Main, c::task_history, arg::text("id")),
      command_row("get_events", Runs::Network, Callers::Main, c::get_events, arg::text("from"), arg::text("to")),
      command_row("create_list", Runs::Network, Callers::Main, c::create_list, arg::text("name"),
                  arg::nullable_text("color")),
      command_row("update_list", Runs::Network, Callers::Main, c::update_list, arg::text("id"),
                  arg::nullable_text("name"), arg::nullable_text("color")),
      command_row("delete_list", Runs::Network, Callers::Main, c::delete_list, arg::text("id")),
      command_row("get_settings", Runs::Task, Callers::Main, c::get_settings),
      command_row("update_settings", Runs::Task, Callers::Main, c::update_settings, arg::settings_patch("patch")),
      command_row("prepare_for_update", Runs::Task, Callers::Main, c::prepare_for_update),
      command_row("updates_supported", Runs::Call, Callers::Main, c::updates_supported),
      command_row("suspend_shortcut", Runs::Call, Callers::Main, c::suspend_shortcut, arg::boolean("suspend")),
      command_row("open_link", Runs::Call, Callers::Main, c::open_link, arg::text("url")),
      command_row("reminder_action", Runs::Call, Callers::Main, c::reminder_action, arg::text("uid"),
                  arg::text("action"), arg::nullable_unsigned32("minutes")),
      command_row("test_notification", Runs::Task, Callers::Main, c::test_notification),
      command_row("hide_quick_add", Runs::Call, Callers::MainAndQuickAdd, c::hide_quick_add),
      command_row("quit_app", Runs::Call, Callers::Main, c::quit_app),
      command_row("window_ready", Runs::Call, Callers::MainAndQuickAdd, c::window_ready),
      // The bridge's own calls, named by their family; the box's page subscribes to events, keeps its
      // drafts and tells its theme.
      bridge_row("app:version", Callers::Main, c::app_version),
      bridge_row("event:listen", Callers::MainAndQuickAdd, c::listen, arg::text("event")),
      bridge_row("event:unlisten", Callers::MainAndQuickAdd, c::unlisten, arg::unsigned64("id")),
      command_row("updater:check", Runs::Task, Callers::Main, c::updater_check),
      command_row("updater:download", Runs::Task, Callers::Main, c::updater_download),
      command_row("updater:install", Runs::Task, Callers::Main, c::updater_install),
      command_row("process:restart", Runs::Call, Callers::Main, c::restart),
      bridge_row("draft:keep", Callers::MainAndQuickAdd, c::keep_draft, arg::text("name"), arg::nullable_text("text")),
      bridge_row("draft:read", Callers::MainAndQuickAdd, c::read_drafts),
      bridge_row("window:theme", Callers::MainAndQuickAdd, c::show_theme, arg::boolean("dark")),
  };
}

}  // namespace

std::span<const CommandRow> command_table() {
  static const std::vector<CommandRow> table = build_table();
  return table;
}

std::string command_not_found_message(std::string_view name) { return "Command " + std::string(name) + " not found"; }

const CommandRow* find_command(std::string_view name) {
  for (const CommandRow& row : command_table()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace quorvel
