/*
 * Tests how a Toast becomes platform notification content and how activations are read back.
 * `toast_xml` builds toast XML whose launch argument is `open|` plus the launch uid. A toast with
 * an action uid also gets a reminder scenario, snooze choices, Snooze and Done buttons and a
 * reminder sound. `notification_content` builds the same toast for a notification server, limited
 * to the capabilities that server reports. `parse_activation` and `reminder_action_of` turn
 * activation text or a command word into a ReminderAction. `KeptToasts` holds handles of shown
 * notifications by number until they close or are activated.
 */
#include "shell/reminders/toast_content.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/reminders/kept_toasts.hpp"
#include "shell/reminders/reminder_actions.hpp"

namespace quorvel::test {
namespace {

// Each expected string is compared whole, so any change in element order, attributes or escaping
// fails the test.
TEST(ToastXml, GoldenTexts) {
  struct Case {
    Toast toast;
    std::string xml;
  };
  // Snooze choices are given in minutes, with ten as the preselected one.
  const std::string snooze_choices =
      R"(<actions><input id="snooze" type="selection" defaultInput="10">)"
      R"(<selection id="5" content="5 minutes"/><selection id="10" content="10 minutes"/>)"
      R"(<selection id="30" content="30 minutes"/><selection id="60" content="1 hour"/>)"
      R"(<selection id="240" content="4 hours"/><selection id="1440" content="1 day"/></input>)";
  // A toast without a body gets only the title text element. No action uid means no buttons and an
  // empty uid after `open|`. Title, body and the uid inside attributes are XML-escaped, and the
  // uid is kept whole despite its bar.
  const std::vector<Case> cases{
      {{"Quorvel is still running", "", std::nullopt, std::nullopt},
       R"(<toast launch="open|"><visual><binding template="ToastGeneric"><text hint-maxLines="2">Quorvel is still running</text>)"
       R"(</binding></visual></toast>)"},
      {{"4 reminders", "A, B, C, \u2026", std::nullopt, std::nullopt},
       R"(<toast launch="open|"><visual><binding template="ToastGeneric"><text hint-maxLines="2">4 reminders</text>)"
       "<text>A, B, C, \u2026</text></binding></visual></toast>"},
      {{"Pay <rent> & \"tax\"", "Due 'today'", std::string("a|b&"), std::string("a|b&")},
       R"(<toast launch="open|a|b&amp;" scenario="reminder"><visual><binding template="ToastGeneric">)"
       R"(<text hint-maxLines="2">Pay &lt;rent&gt; &amp; &quot;tax&quot;</text><text>Due &apos;today&apos;</text>)"
       R"(</binding></visual>)" +
           snooze_choices +
           R"(<action activationType="foreground" arguments="snooze|a|b&amp;" content="Snooze"/>)"
           R"(<action activationType="foreground" arguments="done|a|b&amp;" content="Done"/></actions>)"
           R"(<audio src="ms-winsoundevent:Notification.Reminder"/></toast>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(toast_xml(c.toast), c.xml) << c.toast.title;
}

// Each case passes the capabilities a notification server would report.
TEST(NotificationContent, MapsAToastForTheServersCapabilities) {
  const Toast reminder{"A & <b>", "x < y", std::string("u1"), std::string("u1")};
  struct Case {
    Toast toast;
    std::vector<std::string> caps;
    NotificationContent expected;
  };
  const std::vector<NotificationAction> all{
      {"default", "Open", "open|u1"}, {"snooze", "Snooze", "snooze|u1"}, {"done", "Done", "done|u1"}};
  // With body-markup, only the body is escaped; the title never is. Without actions, only Open
  // remains. A summary without an action uid gets only Open, a false flag and no sound name. With
  // no body capability the body is dropped. An empty action uid still counts as a reminder and
  // gets all three actions.
  const std::vector<Case> cases{
      {reminder, {"body", "body-markup", "actions"}, {"A & <b>", "x &lt; y", all, true, "alarm-clock-elapsed"}},
      {reminder, {"body", "actions"}, {"A & <b>", "x < y", all, true, "alarm-clock-elapsed"}},
      {reminder, {"body"}, {"A & <b>", "x < y", {{"default", "Open", "open|u1"}}, true, "alarm-clock-elapsed"}},
      {{"4 reminders", "A, B, C, \u2026", std::nullopt, std::nullopt},
       {"actions"},
       {"4 reminders", "A, B, C, \u2026", {{"default", "Open", "open|"}}, false, std::nullopt}},
      {{"Hint", "", std::nullopt, std::nullopt},
       {},
       {"Hint", std::nullopt, {{"default", "Open", "open|"}}, false, std::nullopt}},
      {{"Sample", "text", std::string(), std::nullopt},
       {"actions"},
       {"Sample",
        "text",
        {{"default", "Open", "open|"}, {"snooze", "Snooze", "snooze|"}, {"done", "Done", "done|"}},
        true,
        "alarm-clock-elapsed"}},
  };
  for (const Case& c : cases) EXPECT_EQ(notification_content(c.toast, c.caps), c.expected) << c.toast.title;
  // `activation_for` looks up an action's argument by its id, and gives nullopt for an id that is
  // absent.
  const NotificationContent content = notification_content(reminder, {"actions"});
  EXPECT_EQ(activation_for(content, "done"), "done|u1");
  EXPECT_EQ(activation_for(content, "other"), std::nullopt);
}

// Only the first bar splits, so the uid keeps any later bars. An empty uid, a missing bar or an
// empty string gives a plain open with no uid. An unknown word opens its uid. The 7 passed in
// becomes the snooze minutes.
TEST(Activation, FirstBarSplitsWordFromUid) {
  struct Case {
    std::string text;
    ReminderAction action;
  };
  const std::vector<Case> cases{
      {"done|u1", ReminderDone{"u1"}}, {"snooze|a|b", ReminderSnooze{"a|b", 7}},
      {"open|u1", ReminderOpen{"u1"}}, {"done|", ReminderOpen{}},
      {"snooze|", ReminderOpen{}},     {"open|", ReminderOpen{}},
      {"nopipe", ReminderOpen{}},      {"", ReminderOpen{}},
      {"a|b", ReminderOpen{"b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_activation(c.text, 7), c.action) << c.text;
}

// Snooze without minutes takes ten, and an explicit zero is kept. The minutes are ignored for
// done. Any unknown word opens.
TEST(Activation, CommandWords) {
  EXPECT_EQ(reminder_action_of("u", "snooze", std::nullopt), ReminderAction(ReminderSnooze{"u", 10}));
  EXPECT_EQ(reminder_action_of("u", "snooze", 0u), ReminderAction(ReminderSnooze{"u", 0}));
  EXPECT_EQ(reminder_action_of("u", "done", 5u), ReminderAction(ReminderDone{"u"}));
  EXPECT_EQ(reminder_action_of("u", "open", std::nullopt), ReminderAction(ReminderOpen{"u"}));
  EXPECT_EQ(reminder_action_of("", "xyz", std::nullopt), ReminderAction(ReminderOpen{""}));
}

// Adding 65 handles pushes out number 1, leaving numbers 2 to 65. The weak pointer expires because
// the container held the last reference.
TEST(KeptToasts, NumbersFromOneAndKeepsTheNewest64) {
  KeptToasts kept;
  std::weak_ptr<int> first;
  for (int i = 0; i < 65; ++i) {
    auto handle = std::make_shared<int>(i);
    if (i == 0) first = handle;
    kept.add(kept.next_number(), handle);
  }
  const std::vector<std::uint64_t> numbers = kept.numbers();
  ASSERT_EQ(numbers.size(), 64u);
  EXPECT_EQ(numbers.front(), 2u);
  EXPECT_EQ(numbers.back(), 65u);
  EXPECT_TRUE(first.expired()) << "the oldest notification's reference is let go";
}

// Only close reason 1 keeps an entry. Reasons 2 and 3, an unreadable reason, and activation all
// drop it, leaving number 1 alone.
TEST(KeptToasts, ClosedReasonsAndActivation) {
  KeptToasts kept;
  for (int i = 0; i < 5; ++i) kept.add(kept.next_number(), std::make_shared<int>(i));
  kept.closed(1, 1);             // expired: kept
  kept.closed(2, 2);             // dismissed
  kept.closed(3, 3);             // closed by a call
  kept.closed(4, std::nullopt);  // unreadable
  kept.remove(5);                // activated
  EXPECT_EQ(kept.numbers(), std::vector<std::uint64_t>{1});
}

}  // namespace
}  // namespace quorvel::test
