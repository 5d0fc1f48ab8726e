#include <gtest/gtest.h>

#include <map>
#include <string>

#include "model/task_json_text.hpp"
#include "store/snapshot.hpp"
#include "store/snapshot_part.hpp"
#include "store_fixtures.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;

namespace {

// Each task of the snapshot by id, as its JSON text.
std::map<std::string, std::string> task_texts(const Snapshot& snapshot) {
  std::map<std::string, std::string> texts;
  for (const Task& task : snapshot.tasks) {
    std::string text;
    append_task_json(text, task);
    texts[task.id] = text;
  }
  return texts;
}

}  // namespace

// The asked tasks and the subtasks of each in its own list, as the whole snapshot has them; the
// rest of the snapshot is the whole one's.
TEST(SnapshotPart, HoldsTheAskedTasksWithTheirSubtasksAsTheWholeSnapshotDoes) {
  Store store = store_with_lists();
  store.account = Account{"https://dav.example/", "alice", "/p/alice/", "/c/alice/", false};
  const std::string parent = href_in(kWork, "p");
  const std::string child = href_in(kWork, "c");
  const std::string grandchild = href_in(kWork, "g");
  const std::string elsewhere = href_in(kHome, "h");
  const std::string other = href_in(kWork, "o");
  put_entry(store, parent, kWork, vtodo("p", "Parent"));
  put_entry(store, child, kWork, vtodo("c", "Child", parent_line("p")));
  put_entry(store, grandchild, kWork, vtodo("g", "Grandchild", parent_line("c")));
  // The same parent UID in another list is another task's.
  put_entry(store, elsewhere, kHome, vtodo("h", "Elsewhere", parent_line("p")));
  put_entry(store, other, kWork, vtodo("o", "Other"), EntryState::Modified);

  const Snapshot whole = snapshot_of_store(store);
  const std::map<std::string, std::string> all = task_texts(whole);
  struct Case {
    std::vector<std::string> ids;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{parent}, {parent, child}},
      {{parent, child, parent}, {parent, child, grandchild}},
      {{other, "/dav.php/calendars/user/work/none.ics"}, {other}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const Snapshot part = snapshot_of_store_part(store, c.ids);
    std::map<std::string, std::string> expected;
    for (const std::string& id : c.expected) expected[id] = all.at(id);
    EXPECT_EQ(task_texts(part), expected) << c.ids.size() << " ids";
    EXPECT_EQ(part.tasks.size(), c.expected.size());
    Snapshot rest = part;
    rest.tasks = whole.tasks;
    EXPECT_EQ(snapshot_to_json(rest), snapshot_to_json(whole));
  }
}
