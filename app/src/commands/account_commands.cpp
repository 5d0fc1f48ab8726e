/*
 * Adapts the session and synchronisation functions to command answers, wrapping each result as the
 * record text the page receives.
 */
#include "commands/account_commands.hpp"

#include <utility>

#include "session/session.hpp"
#include "session/sign_in.hpp"
#include "sync/sync_run.hpp"

namespace quorvel::commands {

Answer<tasks_core::RecordText<SyncResult>> connect(const CommandContext& context, const ConnectArgs& args) {
  auto answer = quorvel::connect(context.app, context.app.state(), args);
  // A failed sign-in becomes the command's error; only a successful one is wrapped as a record.
  if (!answer.ok()) return std::move(answer).error();
  return tasks_core::RecordText<SyncResult>{std::move(answer).value()};
}

Answer<tasks_core::ChangesText> sign_out(const CommandContext& context) {
  return tasks_core::ChangesText{quorvel::sign_out(context.app, context.app.state())};
}

Answer<tasks_core::RecordText<SyncResult>> sync_now(const CommandContext& context) {
  return tasks_core::RecordText<SyncResult>{quorvel::sync_now(context.app)};
}

}  // namespace quorvel::commands
