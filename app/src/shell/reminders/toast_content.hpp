// What a notification shows for a Toast: the toast XML of a Windows notifier, and the freedesktop notification (summary, body, actions, hints) our libnotify layer sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_port.hpp"

namespace quorvel {

// The snooze the Snooze action asks for when nothing chose another (freedesktop notifications have
// no selection input, so on this desktop it is always this one).
inline constexpr std::uint32_t kDefaultSnoozeMinutes = 10;

// The activation text of a click on the toast: "open|{launch_uid}" ("open|" without one).
std::string launch_argument(const Toast& toast);

// The toast XML a Windows notifier would be handed: texts, snooze choices, Snooze and Done buttons
// and the reminder sound for a reminder toast. Nothing shows it on this desktop.
std::string toast_xml(const Toast& toast);

// One button of a notification: the action key the server reports back, its label, and the
// activation text the key stands for.
struct NotificationAction {
  std::string key;
  std::string label;
  std::string activation;

  bool operator==(const NotificationAction&) const = default;
};

// A freedesktop notification built from a Toast for a server with the given capabilities.
struct NotificationContent {
  std::string summary;                      // the title, plain
  std::optional<std::string> body;          // none when the toast's body is empty; escaped with "body-markup"
  std::vector<NotificationAction> actions;  // "default" (a click), then "snooze" and "done"
  bool reminder = false;                    // no expiry, and the reminder sound
  std::optional<std::string> sound_name;

  bool operator==(const NotificationContent&) const = default;
};

// The click is an action on every notification; a reminder toast (with action_uid) gets "snooze"
// and "done" as well when the server lists "actions".
NotificationContent notification_content(const Toast& toast, const std::vector<std::string>& capabilities);

// The activation text of an action key of that content; none for an unknown key.
std::optional<std::string> activation_for(const NotificationContent& content, std::string_view key);

}  // namespace quorvel
