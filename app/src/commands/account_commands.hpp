// The account commands: sign in, sign out, synchronise now.
#pragma once

#include "commands/command_context.hpp"
#include "commands/connect_args.hpp"
#include "store/changes.hpp"
#include "sync/sync_run.hpp"

namespace quorvel::commands {

// The SyncResult of the sign-in and its first synchronisation, or why the sign-in failed.
Answer<tasks_core::RecordText<SyncResult>> connect(const CommandContext& context, const ConnectArgs& args);
// The Changes of the emptying of the store.
Answer<tasks_core::ChangesText> sign_out(const CommandContext& context);
// The SyncResult of one synchronisation run; a failed run is reported inside it.
Answer<tasks_core::RecordText<SyncResult>> sync_now(const CommandContext& context);

}  // namespace quorvel::commands
