// The store change of a task command: announced after success, and after a failure that changed the store.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "commands/store_change.hpp"

using namespace quorvel;
using namespace quorvel::test;

// A change is announced after success, even without a revision change, and after a failure that
// marked the store changed. Only a failure that changed nothing stays silent.
TEST(StoreChangeTest, AChangeIsAnnouncedUnlessItWasRefusedBeforeChangingAnything) {
  struct Case {
    const char* what;
    bool raises_revision;
    bool fails;
    bool announced;
  };
  const Case cases[] = {
      {"succeeds", true, false, true},
      {"succeeds without a change", false, false, true},
      {"refused before any change", false, true, false},
      {"fails after changing the store", true, true, true},
  };
  for (const Case& c : cases) {
    TestApp t;
    // mark_changed stands for a step that modifies the store; the failure is returned after it so
    // the partly changed case can be tested.
    auto answer = change_store(t.app, [&](tasks_core::Store& store) -> tasks_core::Result<int> {
      if (c.raises_revision) tasks_core::mark_changed(store);
      if (c.fails) return tasks_core::CoreError::not_found("This task no longer exists");
      return 7;
    });
    EXPECT_EQ(answer.ok(), !c.fails) << c.what;
    // An announcement is exactly one "sync-status" event.
    EXPECT_EQ(t.events->named("sync-status").size(), c.announced ? 1u : 0u) << c.what;
  }
}
