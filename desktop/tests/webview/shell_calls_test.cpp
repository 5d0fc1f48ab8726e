// The arguments of the pages' subscribe, unsubscribe and theme calls.
#include <gtest/gtest.h>

#include "bridge/shell_calls.hpp"

namespace quorvel {
namespace {

// Only a JSON object whose "event" is a valid name is accepted. The refused cases are a missing
// key, an empty name, a space, markup characters, a number, an array and text that is not JSON,
// and all give the same message.
TEST(ShellCalls, ListenNeedsAValidEventName) {
  EXPECT_EQ(read_listen_event(R"({"event":"sync-status"})").value(), "sync-status");
  for (const char* args : {R"({})", R"({"event":""})", R"({"event":"a b"})", R"({"event":"x</script>"})",
                           R"({"event":7})", R"(["snapshot"])", "not json"}) {
    auto event = read_listen_event(args);
    ASSERT_FALSE(event.ok()) << args;
    EXPECT_EQ(tasks_core::core_error_message(event.error()), "event:listen needs a valid event name");
  }
}

// The id must be a JSON integer above zero. Zero, negative, fractional, a string, a missing key
// and broken JSON are all refused.
TEST(ShellCalls, UnlistenNeedsAPositiveWholeId) {
  EXPECT_EQ(read_unlisten_id(R"({"id":12})").value(), 12u);
  for (const char* args : {R"({})", R"({"id":0})", R"({"id":-1})", R"({"id":1.5})", R"({"id":"1"})", "{"}) {
    auto id = read_unlisten_id(args);
    ASSERT_FALSE(id.ok()) << args;
    EXPECT_EQ(tasks_core::core_error_message(id.error()), "event:unlisten needs a subscription id");
  }
}

// Only JSON booleans count: 1, "true", null, a bare array and broken JSON are all refused.
TEST(ShellCalls, ThemeNeedsDarkTrueOrFalse) {
  EXPECT_TRUE(read_theme_dark(R"({"dark":true})").value());
  EXPECT_FALSE(read_theme_dark(R"({"dark":false})").value());
  for (const char* args : {R"({})", R"({"dark":1})", R"({"dark":"true"})", R"({"dark":null})", "[true]", "{"}) {
    auto dark = read_theme_dark(args);
    ASSERT_FALSE(dark.ok()) << args;
    EXPECT_EQ(tasks_core::core_error_message(dark.error()), "window:theme needs dark, true or false");
  }
}

}  // namespace
}  // namespace quorvel
