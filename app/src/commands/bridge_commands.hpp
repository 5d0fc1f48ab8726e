// The commands the bridge itself answers for its pages (the version, event subscriptions, drafts,
// the theme) and the updater's and the restart's, which reach what the bridge was given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/command_context.hpp"
#include "update/update_calls.hpp"

namespace quorvel::commands {

// Bridge rows, on the main thread as the call arrives:
// The program's version.
Answer<std::string> app_version(const BridgeContext& context);
// Subscribes the calling window to the event; answers the subscription's id. Refuses a name that
// is not a valid event name.
Answer<std::uint64_t> listen(const BridgeContext& context, const std::string& event);
// Ends the calling window's subscription (a positive id); answers null.
Answer<NoAnswer> unlisten(const BridgeContext& context, const std::uint64_t& id);
// Keeps (or, with no text or an empty one, ends) the unsent text of one of the window's fields;
// answers null.
Answer<NoAnswer> keep_draft(const BridgeContext& context, const std::string& name,
                            const std::optional<std::string>& text);
// The window's kept drafts, for its page loaded again.
Answer<TextsByName> read_drafts(const BridgeContext& context);
// The theme the window's page shows now, for what the window shows without it; answers null.
Answer<NoAnswer> show_theme(const BridgeContext& context, const bool& dark);

// On a worker (they wait on the network and the disk); without a bridge, or without an updater,
// they fail with "Updates are not available".
Answer<std::optional<UpdateInfo>> updater_check(const CommandContext& context);
// Sends the download's progress to the calling window only.
Answer<NoAnswer> updater_download(const CommandContext& context);
Answer<NoAnswer> updater_install(const CommandContext& context);
// Ends the program with code 0 and starts it again.
Answer<NoAnswer> restart(const CommandContext& context);

}  // namespace quorvel::commands
