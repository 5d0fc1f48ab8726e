/*
 * Tests the sync status record: its JSON form, how a call's outcome maps to a state and a message,
 * and how setting or refreshing the status counts the store, replaces the held record and emits a
 * "sync-status" event. TestApp gives each test a shared state, an edit hook for the store and a
 * recorder of emitted events. Each test edits the store first and then sets or refreshes, so the
 * count it reads includes the edit. The last test runs many threads at once to check that the
 * events keep the order in which the store was counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app_fixture.hpp"
#include "sync/sync_status.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::CoreError;
using tasks_core::EntryState;

// Each case is compared on the dumped text, so key order, null for an absent optional and the
// escaping of quotes are all checked byte for byte. The third case uses the largest 64-bit
// unsigned value to show that pending is printed whole. The last case shows that an empty message
// stays a string and does not become null.
TEST(SyncStatusTest, JsonKeepsKeyOrderAndNulls) {
  struct Case {
    SyncStatus status;
    const char* json;
  };
  const Case cases[] = {
      {{SyncState::SignedOut, std::nullopt, std::nullopt, 0},
       R"({"state":"signed-out","message":null,"lastSync":null,"pending":0})"},
      {{SyncState::Idle, std::nullopt, "2025-03-01T08:15:00Z", 2},
       R"({"state":"idle","message":null,"lastSync":"2025-03-01T08:15:00Z","pending":2})"},
      {{SyncState::Syncing, std::nullopt, std::nullopt, 18446744073709551615u},
       R"({"state":"syncing","message":null,"lastSync":null,"pending":18446744073709551615})"},
      {{SyncState::Offline, "Can't reach the server (\"x\")", std::nullopt, 1},
       R"j({"state":"offline","message":"Can't reach the server (\"x\")","lastSync":null,"pending":1})j"},
      {{SyncState::AuthRequired, "Please sign in again", std::nullopt, 0},
       R"({"state":"auth-required","message":"Please sign in again","lastSync":null,"pending":0})"},
      {{SyncState::Error, "", "2025-03-01T08:15:00Z", 0},
       R"({"state":"error","message":"","lastSync":"2025-03-01T08:15:00Z","pending":0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(sync_status_to_json(c.status).dump(), c.json);
}

// Two cases carry text that names another kind of error: a network error that mentions
// credentials, and an http error that mentions the network. A mapping that read the text would
// pick the wrong state for them.
TEST(SyncStatusTest, OutcomesMapByKindNeverByText) {
  struct Case {
    const char* name;
    CoreError error;
    SyncState state;
    const char* message;
  };
  const Case cases[] = {
      {"network", CoreError::network("Connection refused"), SyncState::Offline,
       "Can't reach the server (Connection refused)"},
      {"network naming credentials", CoreError::network("The server rejected the username or password"),
       SyncState::Offline, "Can't reach the server (The server rejected the username or password)"},
      {"auth", CoreError::auth(), SyncState::AuthRequired, "The server rejected the username or password"},
      {"http 500", CoreError::http(500, "Internal Server Error"), SyncState::Error,
       "The server returned an error (500): Internal Server Error"},
      {"http naming the network", CoreError::http(502, "Can't reach the server"), SyncState::Error,
       "The server returned an error (502): Can't reach the server"},
      {"tls", CoreError::tls("self-signed certificate"), SyncState::Error, nullptr},
      {"storage", CoreError::storage("No space left on device"), SyncState::Error,
       "Could not save local data: No space left on device"},
      {"internal", CoreError::internal("Not signed in"), SyncState::Error, "Not signed in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The failure arrives as a Result<int>. The outcome's message must equal core_error_message of
    // the same error, so the status shows the same words the error gives elsewhere.
    const StatusOutcome outcome = status_for_outcome(tasks_core::Result<int>(c.error));
    EXPECT_EQ(outcome.state, c.state);
    EXPECT_EQ(outcome.message, tasks_core::core_error_message(c.error));
    // The tls case has no fixed text; only its state and its agreement with core_error_message are
    // checked.
    if (c.message) {
      EXPECT_EQ(*outcome.message, c.message);
    }
  }
  // Both a bare success Status and a Result holding a value map to Idle with no message.
  EXPECT_EQ(status_for_outcome(tasks_core::Status{}), (StatusOutcome{SyncState::Idle, std::nullopt}));
  EXPECT_EQ(status_for_outcome(tasks_core::Result<int>(7)), (StatusOutcome{SyncState::Idle, std::nullopt}));
}

TEST(SyncStatusTest, SetCountsTheStoreReplacesTheRecordAndEmits) {
  TestApp t;
  t.edit([](tasks_core::Store& store) {
    store.last_sync = "2025-03-01T08:15:00Z";
    put_entry(store, "/a.ics", EntryState::Synced);
    put_entry(store, "/b.ics", EntryState::Deleted);  // a tombstone waits for the server too
  });

  // status_for_error gives the state and the message, and set_sync_status adds last_sync and
  // pending from the store. /a is Synced and not counted, while /b is counted, so pending is 1.
  set_sync_status(t.app, status_for_error(CoreError::auth()));
  const SyncStatus expected{SyncState::AuthRequired, "The server rejected the username or password",
                            "2025-03-01T08:15:00Z", 1};
  EXPECT_EQ(current_sync_status(t.state()), expected);

  // The same state again after an edit: only the count changes, and it is sent again.
  t.edit([](tasks_core::Store& store) { put_entry(store, "/c.ics", EntryState::Created); });
  // Setting the same state and message again still emits, now with pending 2 because /c was added.
  set_sync_status(t.app, SyncState::AuthRequired, "The server rejected the username or password");

  // After sign-out empties the store.
  t.edit([](tasks_core::Store& store) { store = tasks_core::Store{}; });
  // lastSync and pending come from the store, not from the earlier record, so after the store is
  // emptied they become null and 0.
  set_sync_status(t.app, SyncState::SignedOut);

  const auto events = t.events->named("sync-status");
  // Three sets give exactly three events.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].payload, sync_status_to_json(expected));
  EXPECT_EQ(events[1].payload["pending"], 2);
  EXPECT_EQ(events[1].payload["state"], "auth-required");
  EXPECT_EQ(events[2].payload.dump(), R"({"state":"signed-out","message":null,"lastSync":null,"pending":0})");
  EXPECT_EQ(current_sync_status(t.state()), (SyncStatus{SyncState::SignedOut, std::nullopt, std::nullopt, 0}));
}

TEST(SyncStatusTest, RefreshKeepsStateAndMessageAndRecounts) {
  TestApp t;
  // This set runs before the edit. The refresh must keep Offline and its message but take the new
  // count and last_sync from the store.
  set_sync_status(t.app, SyncState::Offline, "Can't reach the server (timed out)");
  t.edit([](tasks_core::Store& store) {
    put_entry(store, "/a.ics", EntryState::Modified);
    store.last_sync = "2025-03-02T10:00:00Z";
  });
  refresh_sync_status(t.app);
  const SyncStatus expected{SyncState::Offline, "Can't reach the server (timed out)", "2025-03-02T10:00:00Z", 1};
  EXPECT_EQ(current_sync_status(t.state()), expected);
  const auto events = t.events->named("sync-status");
  // The set and the refresh each emit, so the refreshed record is the second event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].payload, sync_status_to_json(expected));
}

// The sink fails on every emit. The check is that set_sync_status still stores the new record
// rather than stopping at the failed emission.
TEST(SyncStatusTest, FailedEmissionIsDroppedAndTheRecordStaysReplaced) {
  class FailingSink : public EventSink {
   public:
    tasks_core::Status emit_to(EventTarget, const std::string&, const nlohmann::ordered_json&) override {
      return CoreError::internal("no window");
    }
  };
  TestApp t;
  // The failing App is built on t's shared state, runtime and keyring, so reading t.state() shows
  // what it stored.
  App failing(t.app.shared_state(), t.runtime, std::make_shared<FailingSink>(), t.keyring);
  set_sync_status(failing, SyncState::Error, "boom");
  EXPECT_EQ(current_sync_status(t.state()).message, "boom");
}

// Many threads editing the store and setting the status at once: the events go out in the order
// the store was counted, so the counts never go back and the last event shows the held record.
TEST(SyncStatusTest, ConcurrentCallersEmitInOrder) {
  TestApp t;
  constexpr int kThreads = 8;
  constexpr int kRounds = 100;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        t.edit([&](tasks_core::Store& store) {
          put_entry(store, "/t" + std::to_string(i) + "-" + std::to_string(round) + ".ics", EntryState::Created);
        });
        // Every fourth round refreshes instead of setting, so refreshes race with sets as well as
        // with edits.
        if (round % 4 == 3) {
          refresh_sync_status(t.app);
        } else {
          set_sync_status(t.app, i % 2 ? SyncState::Syncing : SyncState::Error, "thread " + std::to_string(i));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const auto events = t.events->named("sync-status");
  // With 8 threads and 100 rounds, all 800 calls each emit once and none is lost.
  ASSERT_EQ(events.size(), static_cast<std::size_t>(kThreads * kRounds));
  std::uint64_t previous = 0;
  for (const auto& event : events) {
    const auto pending = event.payload["pending"].get<std::uint64_t>();
    EXPECT_GE(pending, previous);
    previous = pending;
  }
  // Each round adds one Created entry, so once every edit is done the final count is 800.
  EXPECT_EQ(previous, static_cast<std::uint64_t>(kThreads * kRounds));
  // The last event equals the record held at the end, so no older record was emitted after a newer
  // one was stored.
  EXPECT_EQ(events.back().payload, sync_status_to_json(current_sync_status(t.state())));
}
