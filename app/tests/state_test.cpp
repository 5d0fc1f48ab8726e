/*
 * Checks how AppState is built: make_app_state from a given store and settings, load_app_state
 * from a data folder, and the App handle that shares one state with a runtime, an event sink and a
 * credential store. Sync status, credential readiness, schedule flags and derived file paths are
 * compared against the store's account and entries. Emits are checked to return errors instead of
 * throwing, and a null state is checked to end the program.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "app_fixture.hpp"
#include "state.hpp"
#include "sync/sync_status.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::EntryState;

namespace {

// One entry in each state: the expected pending count of 3 covers Created, Modified and Deleted
// but not Synced.
tasks_core::Store store_with_account() {
  tasks_core::Store store;
  tasks_core::Account account;
  account.server_url = "https://dav.example.com/dav.php";
  account.username = "alice";
  account.home_url = "https://dav.example.com/dav.php/calendars/alice/";
  store.account = account;
  store.last_sync = "2025-03-01T08:15:00Z";
  put_entry(store, "/a.ics", EntryState::Synced);
  put_entry(store, "/b.ics", EntryState::Created);
  put_entry(store, "/c.ics", EntryState::Modified);
  put_entry(store, "/d.ics", EntryState::Deleted);
  store.dirty = false;
  return store;
}

// Every emit throws, so the tests can show that App::emit turns the exception into an error status
// carrying its message.
class ThrowingSink : public EventSink {
 public:
  tasks_core::Status emit_to(EventTarget, const std::string&, const nlohmann::ordered_json&) override {
    throw std::runtime_error("window gone");
  }
};

}  // namespace

TEST(AppStateTest, StartsAsTheStartUpBuildsIt) {
  struct Case {
    const char* name;
    tasks_core::Store store;
    const char* status;
    bool credentials_ready;
  };
  // With no account the state is signed-out and credentials are ready at once; with an account it
  // is idle, lastSync and pending come from the store, and credentials still have to be fetched.
  const Case cases[] = {
      {"no account", tasks_core::Store{}, R"({"state":"signed-out","message":null,"lastSync":null,"pending":0})", true},
      {"an account", store_with_account(),
       R"({"state":"idle","message":null,"lastSync":"2025-03-01T08:15:00Z","pending":3})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = SteadyClock::now();
    auto state = make_app_state("/data/app.quorvel.desktop", c.store, tasks_core::Settings{}, started);
    EXPECT_EQ(sync_status_to_json(current_sync_status(*state)).dump(), c.status);
    EXPECT_EQ(state->credentials_ready.is_set(), c.credentials_ready);
    EXPECT_EQ(*state->last_credential_retry.copy(), started);
    EXPECT_FALSE(state->push_scheduled.load());
    EXPECT_FALSE(state->save_scheduled.load());
    EXPECT_EQ(current_connection(*state), nullptr);
    // Both paths are the data folder joined with a fixed file name.
    EXPECT_EQ(state->settings_path, "/data/app.quorvel.desktop/settings.json");
    EXPECT_EQ(state->reminder_state_path, "/data/app.quorvel.desktop/reminders.json");
    EXPECT_EQ(state->store.lock()->entries.size(), c.store.entries.size());
    // A successful try_lock shows no sync holds the lock at start; it is released again before the
    // next case.
    EXPECT_TRUE(state->sync_lock.try_lock());
    state->sync_lock.unlock();
  }
}

TEST(AppStateTest, HandleEmitsWithoutLettingFailuresEscape) {
  TestApp t;
  EXPECT_TRUE(t.events->events().empty()) << "building the state sends no event";
  EXPECT_TRUE(t.app.emit("sync-status", {{"state", "idle"}}).ok());
  // A name containing a space is refused and never recorded, so only the first event is counted.
  EXPECT_FALSE(t.app.emit("bad name", nullptr).ok());
  ASSERT_EQ(t.events->events().size(), 1u);

  App throwing(t.app.shared_state(), t.runtime, std::make_shared<ThrowingSink>(), t.keyring);
  const auto sent = throwing.emit("snapshot", nullptr);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().text, "window gone");

  App copy = t.app;  // copies share the one state
  EXPECT_EQ(&copy.state(), &t.app.state());
  EXPECT_EQ(copy.timings().save_delay, fast_timings().save_delay);
}

TEST(AppStateDeathTest, MissingStateStopsTheProgram) {
  // The threadsafe style re-executes the test binary for the death check instead of forking the
  // running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Runtime runtime(1, 1);
  // Building an App on a null state aborts with a message that mentions the application state.
  EXPECT_DEATH(App(nullptr, runtime, std::make_shared<RecordingEventSink>(),
                   std::make_shared<tasks_core::MemoryCredentialStore>()),
               "application state");
}

TEST(AppStateTest, LoadsStoreAndSettingsFromTheDataFolder) {
  tasks_core::TempFolder folder;
  const auto dir = folder / "app.quorvel.desktop";
  {
    auto state = load_app_state(dir, SteadyClock::now());
    EXPECT_EQ(current_sync_status(*state).state, SyncState::SignedOut);
    EXPECT_TRUE(state->credentials_ready.is_set());
    EXPECT_EQ(state->settings.copy(), tasks_core::Settings{});
    EXPECT_FALSE(std::filesystem::exists(dir)) << "loading creates nothing";
  }

  tasks_core::Store saved = store_with_account();
  saved.path = dir / tasks_core::kCacheFileName;
  // Saved as dirty, yet the loaded store is expected to be clean.
  saved.dirty = true;
  ASSERT_TRUE(tasks_core::save_cache(saved).ok());
  tasks_core::Settings settings;
  settings.close_to_tray = false;
  tasks_core::save_settings(dir / "settings.json", settings);

  auto state = load_app_state(dir, SteadyClock::now());
  EXPECT_EQ(sync_status_to_json(current_sync_status(*state)).dump(),
            R"({"state":"idle","message":null,"lastSync":"2025-03-01T08:15:00Z","pending":3})");
  // With an account in the cache, credentials_ready starts unset, just as make_app_state leaves
  // it.
  EXPECT_FALSE(state->credentials_ready.is_set());
  EXPECT_EQ(state->settings.copy(), settings);
  const auto store = state->store.lock();
  EXPECT_EQ(store->path, dir / tasks_core::kCacheFileName);
  EXPECT_EQ(store->entries.size(), 4u);
  EXPECT_FALSE(store->dirty);
}
