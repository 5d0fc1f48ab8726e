// The user edits a task while it stands in a conflict between two texts, against each real test
// server: the edit goes onto the user's side and nothing is sent, the conflict shows the user's
// newest text against the server's, and each choice then gives on the server what it says.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "settling_server_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

class EditedInConflictServerTest : public SettlingServerTest {
 protected:
  // The other client gives the task another title and a priority.
  void other_changes_title_and_priority(const std::string& href) {
    const auto got = other->get(href);
    ASSERT_EQ(got.status, 200) << href;
    std::string text = std::regex_replace(got.body, std::regex("SUMMARY:[^\r\n]*"), "SUMMARY:Their title");
    text = std::regex_replace(text, std::regex("END:VTODO"), "PRIORITY:1\r\nEND:VTODO");
    const auto put =
        other->send("PUT", href, text, {"Content-Type: text/calendar; charset=utf-8", "If-Match: " + got.etag});
    ASSERT_EQ(put.status / 100, 2) << put.status << put.body;
  }
};

// The server changed the title and the priority; the user wrote notes (a conflict comes) and then
// renames the task before choosing. The rename stays on the user's side: the server's copy is not
// touched, the dialog sets the new name and the notes ("This device") against the server's title
// and priority ("Other device"), and the server ends up with what the choice says.
TEST_P(EditedInConflictServerTest, AnEditWhileTheConflictWaitsStaysOnTheUsersSide) {
  struct Case {
    const char* what;
    tasks_core::Resolution resolution;
    const char* summary;  // on the server afterwards
    bool notes;           // the user's notes there
    bool priority;        // the server's priority there
  };
  tasks_core::TaskPatch notes_only;
  notes_only.description = tasks_core::Patch<std::string>::set("My notes");
  const Case cases[] = {
      {"keep the other version", {tasks_core::Resolution::Theirs{}}, "Their title", false, true},
      {"keep this device's version", {tasks_core::Resolution::Mine{}}, "My title", true, false},
      {"the user's notes with the server's title and priority",
       {tasks_core::Resolution::Merge{notes_only}},
       "Their title",
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string href = created_and_synced(list_a, "Shared");
    const std::string uid = uid_of(href);
    ASSERT_NO_FATAL_FAILURE(other_changes_title_and_priority(href));
    with_store([&](Store& s) { ASSERT_TRUE(tasks_core::edit_task(s, href, notes_only).ok()); });
    push_now();
    ASSERT_NE(shown_conflict_of(shown_conflicts(), uid), nullptr) << "the conflict is shown once the push met it";
    const std::string server_text = only_copy(uid).ics;
    const std::size_t requests = requests_for(uid).size();

    with_store([&](Store& s) { edit_summary(s, href, "My title"); });
    push_now();
    sync_ok();
    EXPECT_EQ(requests_for(uid).size(), requests) << "nothing is sent while the conflict waits";
    EXPECT_EQ(only_copy(uid).ics, server_text);
    EXPECT_EQ(pending(), 0u);
    {
      const auto views = shown_conflicts();
      const auto* conflict = shown_conflict_of(views, uid);
      ASSERT_NE(conflict, nullptr);
      ASSERT_TRUE(conflict->mine && conflict->theirs);
      EXPECT_EQ(conflict->mine->summary, "My title");
      EXPECT_EQ(conflict->mine->description, "My notes");
      EXPECT_EQ(conflict->mine->priority, 0);
      EXPECT_EQ(conflict->theirs->summary, "Their title");
      EXPECT_EQ(conflict->theirs->description, "");
      EXPECT_EQ(conflict->theirs->priority, 1);
    }

    with_store([&](Store& s) { ASSERT_TRUE(tasks_core::settle_conflict(s, href, c.resolution).ok()); });
    settle_and_check();
    EXPECT_EQ(stored_conflicts(), 0u);
    const std::string stored = only_copy(uid).ics;
    EXPECT_TRUE(contains(stored, std::string("SUMMARY:") + c.summary)) << stored;
    EXPECT_EQ(contains(stored, "My notes"), c.notes) << stored;
    EXPECT_EQ(contains(stored, "PRIORITY:1"), c.priority) << stored;
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, EditedInConflictServerTest, ::testing::Values("baikal", "radicale"),
                         [](const auto& info) { return info.param; });

}  // namespace
