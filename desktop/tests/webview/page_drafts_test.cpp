// The pages' drafts kept outside the web process: per window, replaced, ended, and bounded.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "bridge/page_drafts.hpp"

namespace quorvel {
namespace {

nlohmann::json read(const PageDrafts& drafts, const std::string& window) {
  return nlohmann::json::parse(drafts.read(window));
}

std::string keep_args(const std::string& name, const nlohmann::json& text) {
  return nlohmann::json{{"name", name}, {"text", text}}.dump();
}

TEST(PageDrafts, EachWindowGetsBackWhatItKeptLastUntilItEndsIt) {
  PageDrafts drafts;
  EXPECT_EQ(read(drafts, "main"), nlohmann::json::object());
  EXPECT_TRUE(drafts.keep("main", keep_args("title:t1", "Buy mi")).value());
  ASSERT_TRUE(drafts.keep("main", keep_args("title:t1", "Buy milk \u00e9\U0001F600")).ok());
  ASSERT_TRUE(drafts.keep("main", keep_args("notes:t1", "line one\nline two")).ok());
  ASSERT_TRUE(drafts.keep("quick-add", keep_args("line", "Call Ann tomorrow")).ok());
  EXPECT_EQ(read(drafts, "main"),
            (nlohmann::json{{"title:t1", "Buy milk \u00e9\U0001F600"}, {"notes:t1", "line one\nline two"}}));
  EXPECT_EQ(read(drafts, "quick-add"), (nlohmann::json{{"line", "Call Ann tomorrow"}}));

  // A null or empty text ends the draft; ending one that is not kept is no fault.
  EXPECT_FALSE(drafts.keep("main", keep_args("title:t1", nullptr)).value());
  EXPECT_FALSE(drafts.keep("main", keep_args("notes:t1", "")).value());
  EXPECT_FALSE(drafts.keep("main", keep_args("notes:t9", nullptr)).value());
  EXPECT_EQ(read(drafts, "main"), nlohmann::json::object());
  EXPECT_EQ(read(drafts, "quick-add"), (nlohmann::json{{"line", "Call Ann tomorrow"}}));
}

TEST(PageDrafts, ArgumentsOutsideTheContractOrTheBoundsAreRefusedAndKeepNothing) {
  PageDrafts drafts;
  const std::string long_name(PageDrafts::kMaxNameBytes + 1, 'n');
  const std::string long_text(PageDrafts::kMaxTextBytes + 1, 't');
  struct Row {
    std::string args;
    std::string error;
  };
  const Row rows[] = {
      {"[]", "draft:keep needs an object"},
      {"{", "draft:keep needs an object"},
      {R"({"text":"a"})", "draft:keep needs a name"},
      {R"({"name":7,"text":"a"})", "draft:keep needs a name"},
      {R"({"name":"a"})", "draft:keep needs a text or null"},
      {R"({"name":"a","text":5})", "draft:keep needs a text or null"},
      {keep_args("", "a"), "draft:keep needs a name of 1 to 2048 bytes of text"},
      {keep_args(long_name, "a"), "draft:keep needs a name of 1 to 2048 bytes of text"},
      {keep_args("a", long_text), "draft:keep needs a text of at most 1048576 bytes of text"},
  };
  for (const Row& row : rows) {
    auto kept = drafts.keep("main", row.args);
    ASSERT_FALSE(kept.ok()) << row.args.substr(0, 60);
    EXPECT_EQ(tasks_core::core_error_message(kept.error()), row.error);
  }
  EXPECT_EQ(read(drafts, "main"), nlohmann::json::object());

  // A window keeps at most kMaxDrafts; one it holds may still change, and room made is room again.
  for (std::size_t n = 0; n < PageDrafts::kMaxDrafts; ++n) {
    ASSERT_TRUE(drafts.keep("main", keep_args("field" + std::to_string(n), "x")).ok());
  }
  auto over = drafts.keep("main", keep_args("one more", "x"));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(tasks_core::core_error_message(over.error()), "draft:keep keeps at most 16 drafts for a window");
  EXPECT_TRUE(drafts.keep("main", keep_args("field0", "changed")).ok());
  EXPECT_TRUE(drafts.keep("quick-add", keep_args("line", "x")).ok());
  ASSERT_TRUE(drafts.keep("main", keep_args("field1", nullptr)).ok());
  EXPECT_TRUE(drafts.keep("main", keep_args("one more", "x")).ok());
  EXPECT_EQ(read(drafts, "main").size(), PageDrafts::kMaxDrafts);
}

}  // namespace
}  // namespace quorvel
