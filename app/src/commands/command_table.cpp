#include "commands/command_table.hpp"

#include "commands/account_commands.hpp"
#include "commands/event_commands.hpp"
#include "commands/list_commands.hpp"
#include "commands/reminder_commands.hpp"
#include "commands/settings_commands.hpp"
#include "commands/shell_commands.hpp"
#include "commands/task_commands.hpp"
#include "commands/view_commands.hpp"

namespace quorvel {

namespace {

std::vector<CommandRow> build_table() {
  namespace c = commands;
  std::vector<CommandRow> rows;
  rows.reserve(28);
  rows.push_back(command_row("get_snapshot", Runs::Call, c::get_snapshot));
  rows.push_back(command_row("get_status", Runs::Call, c::get_status));
  rows.push_back(command_row("connect", Runs::Network, c::connect, arg::connect_args("args")));
  rows.push_back(command_row("sign_out", Runs::Network, c::sign_out));
  rows.push_back(command_row("sync_now", Runs::Network, c::sync_now));
  rows.push_back(command_row("create_task", Runs::Task, c::create_task, arg::text("listId"), arg::new_task("task")));
  rows.push_back(command_row("update_task", Runs::Task, c::update_task, arg::text("id"), arg::task_patch("patch")));
  rows.push_back(command_row("update_tasks", Runs::Task, c::update_tasks, arg::task_updates("updates")));
  rows.push_back(command_row("move_task", Runs::Task, c::move_task, arg::text("id"), arg::text("listId")));
  rows.push_back(command_row("delete_tasks", Runs::Task, c::delete_tasks, arg::text_list("ids")));
  rows.push_back(command_row("undo_delete", Runs::Task, c::undo_delete, arg::unsigned64("token")));
  rows.push_back(
      command_row("resolve_conflict", Runs::Task, c::resolve_conflict, arg::text("id"), arg::resolution("resolution")));
  rows.push_back(command_row("task_history", Runs::Call, c::task_history, arg::text("id")));
  rows.push_back(command_row("get_events", Runs::Network, c::get_events, arg::text("from"), arg::text("to")));
  rows.push_back(
      command_row("create_list", Runs::Network, c::create_list, arg::text("name"), arg::nullable_text("color")));
  rows.push_back(command_row("update_list", Runs::Network, c::update_list, arg::text("id"), arg::nullable_text("name"),
                             arg::nullable_text("color")));
  rows.push_back(command_row("delete_list", Runs::Network, c::delete_list, arg::text("id")));
  rows.push_back(command_row("get_settings", Runs::Task, c::get_settings));
  rows.push_back(command_row("update_settings", Runs::Task, c::update_settings, arg::settings_patch("patch")));
  rows.push_back(command_row("prepare_for_update", Runs::Task, c::prepare_for_update));
  rows.push_back(command_row("updates_supported", Runs::Call, c::updates_supported));
  rows.push_back(command_row("suspend_shortcut", Runs::Call, c::suspend_shortcut, arg::boolean("suspend")));
  rows.push_back(command_row("open_link", Runs::Call, c::open_link, arg::text("url")));
  rows.push_back(command_row("reminder_action", Runs::Call, c::reminder_action, arg::text("uid"), arg::text("action"),
                             arg::nullable_unsigned32("minutes")));
  rows.push_back(command_row("test_notification", Runs::Task, c::test_notification));
  rows.push_back(command_row("hide_quick_add", Runs::Call, c::hide_quick_add));
  rows.push_back(command_row("quit_app", Runs::Call, c::quit_app));
  rows.push_back(command_row("window_ready", Runs::Call, c::window_ready));
  return rows;
}

}  // namespace

std::span<const CommandRow> command_table() {
  static const std::vector<CommandRow> table = build_table();
  return table;
}

const CommandRow* find_command(std::string_view name) {
  for (const CommandRow& row : command_table()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace quorvel
