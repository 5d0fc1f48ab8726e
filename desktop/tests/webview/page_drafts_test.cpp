// The pages' drafts kept outside the web process: per window, replaced, ended, and bounded.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/page_drafts.hpp"

namespace quorvel {
namespace {

// Flattens drafts.read(window) into a JSON object keyed by draft name, so a window's whole set
// compares in one EXPECT_EQ. A window with nothing kept gives an empty object.
nlohmann::json read(const PageDrafts& drafts, const std::string& window) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [name, text] : drafts.read(window)) object[name] = text;
  return object;
}

TEST(PageDrafts, EachWindowGetsBackWhatItKeptLastUntilItEndsIt) {
  PageDrafts drafts;
  EXPECT_EQ(read(drafts, "main"), nlohmann::json::object());
  // keep answers true when a text is now held for the name. The partial "Buy mi" is then replaced
  // by the full title, so a later read shows only the last text kept, with its two-byte and
  // four-byte UTF-8 characters intact.
  EXPECT_TRUE(drafts.keep("main", "title:t1", "Buy mi").value());
  ASSERT_TRUE(drafts.keep("main", "title:t1", "Buy milk \u00e9\U0001F600").ok());
  ASSERT_TRUE(drafts.keep("main", "notes:t1", "line one\nline two").ok());
  // Drafts are kept per window label: quick-add's "line" stays apart from main's fields and
  // survives when main's drafts are ended below.
  ASSERT_TRUE(drafts.keep("quick-add", "line", "Call Ann tomorrow").ok());
  EXPECT_EQ(read(drafts, "main"),
            (nlohmann::json{{"title:t1", "Buy milk \u00e9\U0001F600"}, {"notes:t1", "line one\nline two"}}));
  EXPECT_EQ(read(drafts, "quick-add"), (nlohmann::json{{"line", "Call Ann tomorrow"}}));

  // A null or empty text ends the draft; ending one that is not kept is no fault.
  EXPECT_FALSE(drafts.keep("main", "title:t1", std::nullopt).value());
  // An empty text ends the draft the same way as nullopt, and keep answers false because nothing
  // is held for the name afterwards.
  EXPECT_FALSE(drafts.keep("main", "notes:t1", "").value());
  // notes:t9 was never kept, yet ending it still succeeds (ok, with value false).
  EXPECT_FALSE(drafts.keep("main", "notes:t9", std::nullopt).value());
  EXPECT_EQ(read(drafts, "main"), nlohmann::json::object());
  EXPECT_EQ(read(drafts, "quick-add"), (nlohmann::json{{"line", "Call Ann tomorrow"}}));
}

TEST(PageDrafts, ArgumentsOutsideTheContractOrTheBoundsAreRefusedAndKeepNothing) {
  PageDrafts drafts;
  // One byte over each bound, so the rows probe the limit itself.
  const std::string long_name(PageDrafts::kMaxNameBytes + 1, 'n');
  const std::string long_text(PageDrafts::kMaxTextBytes + 1, 't');
  struct Row {
    std::string name;
    std::optional<std::string> text;
    std::string error;
  };
  // Each row breaks one rule. An empty name is refused even when ending a draft. "bad \xff" and
  // "bad \xc3" are not valid UTF-8, so names and texts within length are still checked for
  // encoding.
  const Row rows[] = {
      {"", "a", "draft:keep needs a name of 1 to 2048 bytes of text"},
      {"", std::nullopt, "draft:keep needs a name of 1 to 2048 bytes of text"},
      {long_name, "a", "draft:keep needs a name of 1 to 2048 bytes of text"},
      {"bad \xff", "a", "draft:keep needs a name of 1 to 2048 bytes of text"},
      {"a", long_text, "draft:keep needs a text of at most 1048576 bytes of text"},
      {"a", "bad \xc3", "draft:keep needs a text of at most 1048576 bytes of text"},
  };
  for (const Row& row : rows) {
    auto kept = drafts.keep("main", row.name, row.text);
    ASSERT_FALSE(kept.ok()) << row.name.substr(0, 60);
    EXPECT_EQ(tasks_core::core_error_message(kept.error()), row.error);
  }
  // Every refusal must have kept nothing, so main is still empty after all rows.
  EXPECT_EQ(read(drafts, "main"), nlohmann::json::object());

  // A window keeps at most kMaxDrafts; one it holds may still change, and room made is room again.
  for (std::size_t n = 0; n < PageDrafts::kMaxDrafts; ++n) {
    ASSERT_TRUE(drafts.keep("main", "field" + std::to_string(n), "x").ok());
  }
  auto over = drafts.keep("main", "one more", "x");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(tasks_core::core_error_message(over.error()), "draft:keep keeps at most 16 drafts for a window");
  // Replacing a name already held is not a new draft, and quick-add has room of its own because
  // the bound counts per window.
  EXPECT_TRUE(drafts.keep("main", "field0", "changed").ok());
  EXPECT_TRUE(drafts.keep("quick-add", "line", "x").ok());
  // Ending field1 frees one place, so "one more" fits and main is back at exactly kMaxDrafts.
  ASSERT_TRUE(drafts.keep("main", "field1", std::nullopt).ok());
  EXPECT_TRUE(drafts.keep("main", "one more", "x").ok());
  EXPECT_EQ(read(drafts, "main").size(), PageDrafts::kMaxDrafts);
}

}  // namespace
}  // namespace quorvel
