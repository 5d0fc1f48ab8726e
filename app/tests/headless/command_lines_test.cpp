/*
 * Checks reading a call from a command line with its defaults, finding a member's raw text at the
 * top level only, refusing lines that name no string command, and building answers that keep the
 * result's key order.
 */
#include <gtest/gtest.h>

#include "command_lines.hpp"

using namespace quorvel::headless;

TEST(CommandLinesTest, TheArgumentsStayAsWritten) {
  // The arguments keep their repeated key and the braces inside a string, and lose only the spaces
  // around them.
  const auto call = read_command_line(
      R"({"id":"a","args": {"patch":{"summary":"x","summary":"y"},"s":"}\"{"} ,"call":"update_task","window":"quick-add"})");
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->id, "a");
  EXPECT_EQ(call->name, "update_task");
  EXPECT_EQ(call->window, "quick-add");
  EXPECT_EQ(call->arguments, R"({"patch":{"summary":"x","summary":"y"},"s":"}\"{"})");

  const auto bare = read_command_line(R"({"call":"get_status"})");
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare->id.is_null());
  EXPECT_EQ(bare->arguments, "{}");
  EXPECT_EQ(bare->window, "main");
}

TEST(CommandLinesTest, RawMembersAreFoundAtTheTopLevelOnly) {
  EXPECT_EQ(raw_member(R"({"a":{"args":1},"args":[1, "]"] })", "args"), R"([1, "]"])");
  EXPECT_EQ(raw_member(R"({"\u0061rgs":true})", "args"), "true");
  EXPECT_EQ(raw_member(R"({"a":1})", "args"), std::nullopt);
  // An unbalanced value gives none.
  EXPECT_EQ(raw_member(R"({"args":{"a":[1}})", "args"), std::nullopt);
  EXPECT_EQ(raw_member("[1]", "args"), std::nullopt);
}

TEST(CommandLinesTest, RefusesLinesThatNameNoCommand) {
  for (const char* line : {R"({"id":1})", R"({"call":5})", R"({"call":"x","window":1})", "[]"}) {
    EXPECT_FALSE(read_command_line(line).ok()) << line;
  }
}

TEST(CommandLinesTest, AnswersCarryTheIdAndTheResultInItsOrder) {
  EXPECT_EQ(answer_line(7, {true, R"({"z":1,"a":[true]})"}).dump(), R"({"id":7,"ok":{"z":1,"a":[true]}})");
  EXPECT_EQ(answer_line("q", {false, "no \"way\""}).dump(), R"({"id":"q","error":"no \"way\""})");
}
