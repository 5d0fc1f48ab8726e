// The account commands: sign in, sign out, synchronise now.
#pragma once

#include "commands/command_context.hpp"
#include "commands/connect_args.hpp"

namespace quorvel::commands {

// The SyncResult of the sign-in and its first synchronisation, or why the sign-in failed.
CommandAnswer connect(const CommandContext& context, const ConnectArgs& args);
// The Changes of the emptying of the store.
CommandAnswer sign_out(const CommandContext& context);
// The SyncResult of one synchronisation run; a failed run is reported inside it.
CommandAnswer sync_now(const CommandContext& context);

}  // namespace quorvel::commands
