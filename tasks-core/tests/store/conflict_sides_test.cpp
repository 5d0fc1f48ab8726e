// A task edited while it stands in a conflict between two texts: the edit goes onto the user's side.
#include <gtest/gtest.h>

#include <string>

#include "base/clock.hpp"
#include "store/conflicts.hpp"
#include "store/edit_batch.hpp"
#include "store/history.hpp"
#include "store/local_ops.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

namespace {

// The server's copy "Server" under the tag "e2" stands in a conflict with the user's text "Mine".
struct ConflictSidesTest : ::testing::Test {
  Store store = store_with_lists();
  ScopedClock clock{base_time()};
  const std::string href = href_in(kWork, "a");
  std::string key;

  void start() {
    store = store_with_lists();
    key = put_entry(store, href, kWork, vtodo("a", "Server"));
    store.entries.at(key).etag = "\"e2\"";
    Conflict conflict;
    conflict.href = href;
    conflict.list_id = kWork;
    conflict.local = vtodo("a", "Mine");
    conflict.at = "2025-03-01T08:00:00Z";
    store.conflicts[key] = conflict;
  }
};

}  // namespace

// An edit made while the conflict waits, one on its own or within a batch, goes onto the user's
// side: the server's copy keeps its text, tag and state, nothing waits to be sent, the dialog sets
// the user's newest text against the server's, and each choice then gives what it says.
TEST_F(ConflictSidesTest, AnEditWhileTheConflictWaitsGoesOntoTheUsersSide) {
  enum class Choice { Theirs, Mine, Merge };
  struct Case {
    const char* what;
    Choice choice;
    const char* summary;      // the stored text's afterwards
    const char* description;  // the stored text's afterwards ("" for none)
    EntryState state;
  };
  const Case cases[] = {
      {"the other version", Choice::Theirs, "Server", "", EntryState::Synced},
      {"this device's version", Choice::Mine, "Renamed", "noted", EntryState::Modified},
      {"the server's title with the user's notes", Choice::Merge, "Server", "noted", EntryState::Modified},
  };
  for (const bool batch : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (batch ? ", edited in a batch" : ""));
      start();
      const Entry server_copy = store.entries.at(key);
      TaskPatch rename;
      rename.summary = "Renamed";
      TaskPatch notes;
      notes.description = Patch<std::string>::set("noted");
      if (batch) {
        ASSERT_TRUE(edit_tasks(store, {TaskUpdate{href, rename}, TaskUpdate{href, notes}}).ok());
      } else {
        auto edited = edit_task(store, href, rename);
        ASSERT_TRUE(edited.ok());
        EXPECT_EQ(edited->task.summary, "Renamed");
        ASSERT_TRUE(edit_task(store, href, notes).ok());
      }
      EXPECT_EQ(store.entries.at(key), server_copy);
      EXPECT_TRUE(store.pending_keys.empty());
      const auto views = conflict_views(store);
      ASSERT_EQ(views.size(), 1u);
      ASSERT_TRUE(views[0].mine && views[0].theirs);
      EXPECT_EQ(views[0].mine->summary, "Renamed");
      EXPECT_EQ(views[0].mine->description, "noted");
      EXPECT_EQ(views[0].theirs->summary, "Server");
      const std::string* own = newest_own_text(store, key);
      ASSERT_NE(own, nullptr);
      EXPECT_EQ(*own, *store.conflicts.at(key).local);

      Resolution resolution{Resolution::Theirs{}};
      if (c.choice == Choice::Mine) resolution.value = Resolution::Mine{};
      if (c.choice == Choice::Merge) resolution.value = Resolution::Merge{notes};
      ASSERT_TRUE(settle_conflict(store, href, resolution).ok());
      EXPECT_TRUE(store.conflicts.empty());
      const Entry& entry = store.entries.at(key);
      EXPECT_EQ(entry.state, c.state);
      EXPECT_EQ(entry.etag, "\"e2\"");
      const Task* task = store.tasks.find(key);
      ASSERT_NE(task, nullptr);
      EXPECT_EQ(task->summary, c.summary);
      EXPECT_EQ(task->description, c.description);
    }
  }
}
