// The reminder commands: an action on a shown reminder, and a sample notification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_context.hpp"

namespace quorvel::commands {

// The answer of test_notification when the sample could not be shown.
inline constexpr std::string_view kNoNotificationService =
    "No notification service answered. Is a notification daemon running?";

// Carries out "snooze" (10 minutes unless given), "done" or, for any other word, open; answers null.
Answer<NoAnswer> reminder_action(const CommandContext& context, const std::string& uid, const std::string& action,
                                 const std::optional<std::uint32_t>& minutes);
// Shows the sample reminder on the main thread and waits for the outcome: null when it was shown.
Answer<NoAnswer> test_notification(const CommandContext& context);

}  // namespace quorvel::commands
