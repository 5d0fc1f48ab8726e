/*
 * Builds what a notification shows from a Toast. toast_xml writes a Windows toast document, and
 * notification_content builds a freedesktop notification whose actions carry activation texts.
 * Both use the "word|uid" activation format that parse_activation reads back: launch_argument for
 * a click, and "snooze|" or "done|" for the buttons. activation_for maps an action key reported by
 * the server back to its text.
 */
#include "shell/reminders/toast_content.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "dav/request_bodies.hpp"

namespace quorvel {

namespace {

// The text as XML character data (the engine's escaper for request bodies).
std::string xml_escape(std::string_view text) {
  std::string out;
  tasks_core::append_xml_escaped(out, text);
  return out;
}

struct SnoozeChoice {
  std::uint32_t minutes;
  std::string_view label;
};

// The selection ids are minutes; defaultInput is kDefaultSnoozeMinutes, 10, which matches the id
// of the 10-minute entry.
constexpr std::array<SnoozeChoice, 6> kSnoozeChoices{{
    {5, "5 minutes"},
    {10, "10 minutes"},
    {30, "30 minutes"},
    {60, "1 hour"},
    {240, "4 hours"},
    {1440, "1 day"},
}};

constexpr std::string_view kReminderSound = "alarm-clock-elapsed";

bool has(const std::vector<std::string>& capabilities, std::string_view name) {
  return std::find(capabilities.begin(), capabilities.end(), name) != capabilities.end();
}

}  // namespace

// A summary toast has no launch uid and so gives "open|", which parse_activation reads as Open
// without a uid.
std::string launch_argument(const Toast& toast) { return "open|" + toast.launch_uid.value_or(""); }

std::string toast_xml(const Toast& toast) {
  std::string xml = "<toast launch=\"" + xml_escape(launch_argument(toast)) + "\"";
  // Only reminder toasts get the scenario, the actions and the sound; a summary toast is plain
  // text with just the click.
  if (toast.action_uid) xml += " scenario=\"reminder\"";
  xml += "><visual><binding template=\"ToastGeneric\">";
  xml += "<text hint-maxLines=\"2\">" + xml_escape(toast.title) + "</text>";
  if (!toast.body.empty()) xml += "<text>" + xml_escape(toast.body) + "</text>";
  xml += "</binding></visual>";
  if (toast.action_uid) {
    // The uid is escaped once and reused in both argument attributes.
    const std::string uid = xml_escape(*toast.action_uid);
    xml += "<actions><input id=\"snooze\" type=\"selection\" defaultInput=\"" + std::to_string(kDefaultSnoozeMinutes) +
           "\">";
    for (const SnoozeChoice& choice : kSnoozeChoices) {
      xml += "<selection id=\"" + std::to_string(choice.minutes) + "\" content=\"" + std::string(choice.label) + "\"/>";
    }
    xml += "</input>";
    xml += "<action activationType=\"foreground\" arguments=\"snooze|" + uid + "\" content=\"Snooze\"/>";
    xml += "<action activationType=\"foreground\" arguments=\"done|" + uid + "\" content=\"Done\"/>";
    xml += "</actions>";
    xml += "<audio src=\"ms-winsoundevent:Notification.Reminder\"/>";
  }
  xml += "</toast>";
  return xml;
}

NotificationContent notification_content(const Toast& toast, const std::vector<std::string>& capabilities) {
  NotificationContent content;
  content.summary = toast.title;
  // A server listing body-markup parses the body as markup, so characters like & and < are
  // escaped; otherwise the raw text is sent unchanged.
  if (!toast.body.empty()) content.body = has(capabilities, "body-markup") ? xml_escape(toast.body) : toast.body;
  // Every notification gets the default action first, so a click still works when the server lacks
  // the actions capability.
  content.actions.push_back({"default", "Open", launch_argument(toast)});
  if (toast.action_uid) {
    content.reminder = true;
    // The reminder flag and sound are set even when the server cannot show buttons.
    content.sound_name = std::string(kReminderSound);
    if (has(capabilities, "actions")) {
      // The snooze activation carries no minutes; parse_activation takes them from its caller.
      content.actions.push_back({"snooze", "Snooze", "snooze|" + *toast.action_uid});
      content.actions.push_back({"done", "Done", "done|" + *toast.action_uid});
    }
  }
  return content;
}

std::optional<std::string> activation_for(const NotificationContent& content, std::string_view key) {
  for (const NotificationAction& action : content.actions) {
    // The first action with the key is returned; the content built above never repeats a key.
    if (action.key == key) return action.activation;
  }
  return std::nullopt;
}

}  // namespace quorvel
