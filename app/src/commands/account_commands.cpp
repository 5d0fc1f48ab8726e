#include "commands/account_commands.hpp"

#include "session/session.hpp"
#include "session/sign_in.hpp"
#include "sync/sync_run.hpp"

namespace quorvel::commands {

CommandAnswer connect(const CommandContext& context, const ConnectArgs& args) {
  return quorvel::connect(context.app, context.app.state(), args);
}

CommandAnswer sign_out(const CommandContext& context) { return quorvel::sign_out(context.app, context.app.state()); }

CommandAnswer sync_now(const CommandContext& context) { return quorvel::sync_now(context.app); }

}  // namespace quorvel::commands
