// The synchronisation run against a CalDAV server in memory: which requests a run makes, chunked
// downloads, failures part-way, early ends without a connection, and the answer of "sync_now".
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.hpp"
#include "credentials/password_entry.hpp"
#include "fake_caldav.hpp"
#include "session/session.hpp"
#include "session/sign_in.hpp"
#include "store/server_ops.hpp"
#include "sync/sync_run.hpp"
#include "sync_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

// A store with the fake server's account but no lists yet.
Store signed_in_store() { return store_with_lists({}); }

class SyncRunTest : public ::testing::Test {
 protected:
  explicit SyncRunTest(Store store = signed_in_store(), Timings timings = fast_timings())
      : app(std::move(store), std::move(timings)) {}

  // Holds a connection to the fake server; `loaded` also marks the password as loaded.
  void connect(bool loaded = true) {
    {
      std::unique_lock write(app.state().client_lock);
      app.state().client = server.connection();
    }
    if (loaded) app.state().credentials_ready.set();
  }

  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& request : server.requests()) out.push_back(FakeCalDav::describe(request));
    return out;
  }

  nlohmann::ordered_json last(const std::string& event) { return app.events->named(event).back().payload; }
  std::vector<std::string> states() {
    std::vector<std::string> out;
    for (const auto& event : app.events->named("sync-status")) out.push_back(event.payload["state"]);
    return out;
  }

  template <class F>
  auto with_store(F f) {
    auto store = app.state().store.lock();
    return f(*store);
  }

  FakeCalDav server;
  std::string home = FakeCalDav::kHome;
  TestApp app;
};

// A new list is listed first and its tasks fetched by href, never asked for whole (a query that a
// large list cannot answer in time); an empty list costs its listing alone.
TEST_F(SyncRunTest, AFirstRunListsEveryListAndFetchesItsTasksAndARunWithoutChangesListsTheCollectionsOnly) {
  const std::string work = server.add_calendar("work");
  const std::string empty = server.add_calendar("empty");
  for (const char* uid : {"a", "b", "c"}) server.put(work + uid + ".ics", vtodo_text(uid, uid));
  connect();

  auto first = run_sync(app.app);
  ASSERT_TRUE(first.ok()) << tasks_core::core_error_message(first.error());
  EXPECT_TRUE(first->empty());
  EXPECT_EQ(sent(), (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work, "REPORT multiget " + work,
                                              "PROPFIND " + empty}));
  with_store([&](Store& s) {
    ASSERT_EQ(s.lists.size(), 2u);
    EXPECT_EQ(s.lists[0].ctag, "4");
    EXPECT_EQ(s.tasks.size(), 3u);
    EXPECT_EQ(summary_of(s, work + "b.ics"), "b");
    EXPECT_TRUE(s.last_sync.has_value());
  });
  EXPECT_EQ(states(), (std::vector<std::string>{"syncing", "idle"}));
  EXPECT_EQ(app.events->named("changes").size(), 1u);

  server.clear_requests();
  ASSERT_TRUE(run_sync(app.app).ok());
  EXPECT_EQ(sent(), (std::vector<std::string>{"PROPFIND " + home}));
  EXPECT_EQ(last("sync-status")["state"], "idle");
  EXPECT_EQ(app.events->named("changes").size(), 2u);
  ASSERT_TRUE(app.writer->wait_for_writes(1));
}

TEST_F(SyncRunTest, AChangedListWithUnchangedObjectsIsListedButNotDownloaded) {
  const std::string work = server.add_calendar("work");
  server.put(work + "a.ics", vtodo_text("a", "A"));
  connect();
  ASSERT_TRUE(run_sync(app.app).ok());
  server.touch(work);
  server.clear_requests();

  ASSERT_TRUE(run_sync(app.app).ok());

  EXPECT_EQ(sent(), (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + work}));
  with_store([&](Store& s) { EXPECT_EQ(list_of(s, work)->ctag, "3"); });
}

TEST_F(SyncRunTest, ChangedObjectsAreFetchedInMultigetsOfAtMostAHundred) {
  const std::string work = server.add_calendar("work");
  server.put(work + "seen.ics", vtodo_text("seen", "Seen"));
  connect();
  ASSERT_TRUE(run_sync(app.app).ok());
  std::vector<std::string> listed;
  for (int i = 0; i < 250; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%03d", i);
    server.put(work + name + ".ics", vtodo_text(name, name));
    listed.push_back(work + name + ".ics");
  }
  server.clear_requests();

  ASSERT_TRUE(run_sync(app.app).ok());

  // The multigets go a few at a time, so they may arrive in any order: each must ask for the next
  // hundred of the listing.
  std::vector<std::vector<std::string>> multigets;
  for (const auto& request : server.requests()) {
    if (FakeCalDav::describe(request).rfind("REPORT multiget", 0) != 0) continue;
    multigets.push_back(FakeCalDav::multiget_hrefs(request.body));
  }
  std::sort(multigets.begin(), multigets.end());
  std::vector<std::size_t> sizes;
  std::vector<std::string> fetched;
  for (const auto& hrefs : multigets) {
    sizes.push_back(hrefs.size());
    fetched.insert(fetched.end(), hrefs.begin(), hrefs.end());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
  EXPECT_EQ(fetched, listed);  // in listing order
  with_store([&](Store& s) { EXPECT_EQ(s.tasks.size(), 251u); });
}

// A sign-out that comes while a run downloads a list stops the download: the multigets under way
// end, no more are sent, and the sign-out goes on at once.
TEST_F(SyncRunTest, ASignOutStopsTheDownloadOfARun) {
  const std::string work = server.add_calendar("work");
  server.put(work + "seen.ics", vtodo_text("seen", "Seen"));
  connect();
  ASSERT_TRUE(run_sync(app.app).ok());
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "t" + std::to_string(1000 + i);
    server.put(work + name + ".ics", vtodo_text(name, name));
  }
  std::atomic<int> multigets{0};
  // Every multiget is answered only once the sign-out waits.
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (FakeCalDav::describe(request).rfind("REPORT multiget", 0) != 0) return std::nullopt;
    ++multigets;
    EXPECT_TRUE(eventually([&] { return app.state().sign_outs_waiting.load() > 0; }));
    return std::nullopt;
  });

  auto run = std::async(std::launch::async, [&] { return run_sync(app.app); });
  ASSERT_TRUE(eventually([&] { return multigets.load() > 0; }));
  sign_out(app.app, app.state());
  const auto outcome = run.get();

  EXPECT_FALSE(outcome.ok());
  EXPECT_LE(multigets.load(), static_cast<int>(app.app.timings().multiget_pacing.first));
  with_store([&](Store& s) {
    EXPECT_FALSE(s.account.has_value());
    EXPECT_TRUE(s.tasks.empty());
  });
  EXPECT_EQ(states().back(), "signed-out");
}

// Changes made while a run is under way survive it and leave in its second push.
TEST_F(SyncRunTest, PushesFirstAndAgainWhenChangesArrivedDuringTheRun) {
  const std::string work = server.add_calendar("work");
  connect();
  ASSERT_TRUE(run_sync(app.app).ok());
  std::string first;
  with_store([&](Store& s) { first = add_local(s, work, "Before"); });
  std::string second;
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PROPFIND" && second.empty()) {
      with_store([&](Store& s) { second = add_local(s, work, "During"); });
    }
    return std::nullopt;
  });
  server.clear_requests();

  ASSERT_TRUE(run_sync(app.app).ok());

  EXPECT_EQ(sent(),
            (std::vector<std::string>{"PUT " + first, "PROPFIND " + home, "PROPFIND " + work, "PUT " + second}));
  with_store([&](Store& s) { EXPECT_EQ(tasks_core::pending_count(s), 0u); });
}

TEST_F(SyncRunTest, AFailureAtTheThirdListKeepsTheFirstTwoAndReportsTheErrorOnly) {
  const std::string one = server.add_calendar("one");
  const std::string two = server.add_calendar("two");
  const std::string three = server.add_calendar("three");
  for (const std::string& list : {one, two, three}) server.put(list + "x.ics", vtodo_text(list + "x", "X"));
  connect();
  // A change the server refuses, and a task added during the run to a list the server no longer
  // has: their notices belong to a run that fails, so they are not answered, but they still reach
  // the user.
  const std::string gone = home + "gone/";
  with_store([&](Store& s) {
    s.lists.push_back(tasks_core::TaskList{one, "one", std::nullopt, std::nullopt, false, std::nullopt});
    s.lists.push_back(tasks_core::TaskList{gone, "gone", std::nullopt, std::nullopt, false, std::nullopt});
    add_local(s, one, "Refused");
  });
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PROPFIND" && request.target == home)
      with_store([&](Store& s) { add_local(s, gone, "Unsaved"); });
    if (request.method == "PUT") return ScriptedReply::answer(403);
    if (request.target == three) return ScriptedReply::answer(500);
    return std::nullopt;
  });

  const std::string answer = sync_now(app.app);

  const auto json = nlohmann::ordered_json::parse(answer);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"changes", "notices", "error"}));
  EXPECT_EQ(json["notices"], nlohmann::ordered_json::array());
  EXPECT_EQ(json["error"], "The server returned an error (500): Internal Server Error");
  ASSERT_EQ(app.events->named("notices").size(), 1u);
  EXPECT_EQ(
      last("notices"),
      (nlohmann::ordered_json{"\u201CRefused\u201D could not be saved: The server returned an error (403): Forbidden",
                              "\u201CUnsaved\u201D could not be saved because its list no longer exists."}));
  EXPECT_EQ(last("sync-status")["state"], "error");
  EXPECT_EQ(last("sync-status")["message"], "The server returned an error (500): Internal Server Error");
  with_store([&](Store& s) {
    EXPECT_TRUE(list_of(s, one)->ctag.has_value());
    EXPECT_TRUE(list_of(s, two)->ctag.has_value());
    EXPECT_FALSE(list_of(s, three)->ctag.has_value());
    EXPECT_EQ(s.tasks.size(), 2u);
    EXPECT_FALSE(s.last_sync.has_value());
  });
  EXPECT_EQ(app.events->named("changes").size(), 1u);
  EXPECT_EQ(json["changes"]["lastSync"], nullptr);
  EXPECT_TRUE(app.writer->wait_for_writes(1));
}

struct StageFailure {
  const char* name;
  ScriptedReply reply;
  const char* state;
  const char* message_start;
};
void PrintTo(const StageFailure& row, std::ostream* out) { *out << row.name; }

class SyncRunFailureTest : public SyncRunTest, public ::testing::WithParamInterface<StageFailure> {};

TEST_P(SyncRunFailureTest, TheStatusFollowsTheErrorsKind) {
  server.add_calendar("work");
  connect();
  server.set_override([](const ServedRequest&) -> std::optional<ScriptedReply> { return GetParam().reply; });

  auto outcome = run_sync(app.app);

  ASSERT_FALSE(outcome.ok());
  const std::string text = tasks_core::core_error_message(outcome.error());
  EXPECT_EQ(text.rfind(GetParam().message_start, 0), 0u) << text;
  EXPECT_EQ(states(), (std::vector<std::string>{"syncing", GetParam().state}));
  EXPECT_EQ(last("sync-status")["message"], text);
  EXPECT_EQ(app.events->named("changes").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, SyncRunFailureTest,
    ::testing::Values(
        StageFailure{"ServerError", ScriptedReply::answer(500), "error",
                     "The server returned an error (500): Internal Server Error"},
        StageFailure{"Unreachable", ScriptedReply::with(ScriptedReply::Action::Close), "offline",
                     "Can't reach the server ("},
        StageFailure{"CredentialsRefused", ScriptedReply::answer(401), "auth-required",
                     "The server rejected the username or password"},
        StageFailure{"UnresolvableListHref",
                     ScriptedReply::answer(207, {},
                                           "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                                           "<d:response><d:href>http://[broken/</d:href><d:propstat><d:prop>"
                                           "<d:resourcetype><c:calendar/></d:resourcetype></d:prop>"
                                           "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                                           "</d:multistatus>"),
                     "error", "Unexpected server response: invalid href http://[broken/: "}),
    [](const auto& info) { return std::string(info.param.name); });

struct EarlyEnd {
  const char* name;
  bool account;
  const char* state;
  const char* error;
};
void PrintTo(const EarlyEnd& row, std::ostream* out) { *out << row.name; }

class SyncRunEarlyEndTest : public SyncRunTest, public ::testing::WithParamInterface<EarlyEnd> {
 protected:
  SyncRunEarlyEndTest() : SyncRunTest(GetParam().account ? signed_in_store() : Store{}) {}
};

// Without a connection (and, less than the retry interval after start, without a reload) the run
// ends at once: a status, no lock, no request, no changes, no save.
TEST_P(SyncRunEarlyEndTest, EndsWithoutTheLock) {
  app.state().credentials_ready.set();
  std::unique_lock busy(app.state().sync_lock);  // would block a run that took it

  const auto json = nlohmann::ordered_json::parse(sync_now(app.app));

  EXPECT_EQ(json["error"], GetParam().error);
  EXPECT_EQ(json["notices"], nlohmann::ordered_json::array());
  EXPECT_EQ(states(), std::vector<std::string>{GetParam().state});
  if (GetParam().account) {
    EXPECT_EQ(last("sync-status")["message"], GetParam().error);
  } else {
    EXPECT_EQ(last("sync-status")["message"], nullptr);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(app.events->named("changes").empty());
  EXPECT_FALSE(app.state().save_scheduled.load());
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncRunEarlyEndTest,
                         ::testing::Values(EarlyEnd{"NoAccount", false, "signed-out", "Not signed in"},
                                           EarlyEnd{"NoPassword", true, "auth-required", "Please sign in again"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run waits while the password is being loaded, and starts once it is.
TEST_F(SyncRunTest, WaitsForTheCredentialsToBeLoaded) {
  server.add_calendar("work");
  connect(false);
  std::thread run([&] { (void)run_sync(app.app); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(server.requests().empty());
  app.state().credentials_ready.set();
  run.join();
  EXPECT_EQ(sent(), (std::vector<std::string>{"PROPFIND " + home, "PROPFIND " + home + "work/"}));
}

class SyncRunWaitTest : public SyncRunTest {
 protected:
  static Timings short_wait() {
    Timings timings = fast_timings();
    timings.credential_wait = std::chrono::milliseconds(20);
    return timings;
  }
  SyncRunWaitTest() : SyncRunTest(signed_in_store(), short_wait()) {}
};

TEST_F(SyncRunWaitTest, GoesOnWhenTheWaitRunsOut) {
  server.add_calendar("work");
  connect(false);
  ASSERT_FALSE(app.state().credentials_ready.is_set());
  EXPECT_TRUE(run_sync(app.app).ok());
}

// Nobody reads a launch run's answer: it reports through the status, the changes, the cache and,
// when some local work had to be given up, the "notices" event.
TEST_F(SyncRunTest, ALaunchRunReportsThroughTheStatusTheChangesTheCacheAndItsNotices) {
  server.add_calendar("work");
  connect();
  sync_on_launch(app.app);
  ASSERT_TRUE(eventually([&] { return app.events->named("changes").size() == 1; }));
  EXPECT_EQ(last("sync-status")["state"], "idle");
  EXPECT_TRUE(app.writer->wait_for_writes(1));
  EXPECT_TRUE(app.events->named("notices").empty());

  const std::string gone = home + "gone/";
  with_store([&](Store& s) {
    s.lists.push_back(tasks_core::TaskList{gone, "gone", std::nullopt, std::nullopt, false, std::nullopt});
    add_local(s, gone, "Left behind");
  });
  sync_on_launch(app.app);
  ASSERT_TRUE(eventually([&] { return app.events->named("changes").size() == 2; }));
  ASSERT_TRUE(eventually([&] { return app.events->named("notices").size() == 1; }));
  EXPECT_EQ(last("notices"), nlohmann::ordered_json::array(
                                 {"\u201CLeft behind\u201D could not be saved because its list no longer exists."}));
}

struct ReloadRow {
  const char* name;
  bool password_stored;
  std::optional<int> last_reload_seconds_ago;  // none: no reload yet; negative: in the future
  int reads;                                   // keyring reads the run makes
  const char* state;                           // the status the run ends with
  const char* error;                           // the run's error; none: success
};
void PrintTo(const ReloadRow& row, std::ostream* out) { *out << row.name; }

class SyncRunReloadTest : public SyncRunTest, public ::testing::WithParamInterface<ReloadRow> {
 protected:
  void SetUp() override {
    app.edit([&](Store& s) { s.account->home_url = home_url(); });
  }
  std::string home_url() { return server.server().url(FakeCalDav::kHome); }
};

// Without a connection a run reloads the password, at most once per retry interval.
TEST_P(SyncRunReloadTest, ReloadsThePasswordAtMostOncePerInterval) {
  const ReloadRow& row = GetParam();
  server.add_calendar("work");
  app.state().credentials_ready.set();
  if (row.password_stored) {
    ASSERT_TRUE(tasks_core::store_password(*app.keyring, "alice", home_url(), "secret").ok());
  }
  {
    auto last = app.state().last_credential_retry.lock();
    if (row.last_reload_seconds_ago) {
      *last = SteadyClock::now() - std::chrono::seconds(*row.last_reload_seconds_ago);
    } else {
      last->reset();
    }
  }

  auto outcome = run_sync(app.app);

  EXPECT_EQ(app.keyring->calls(tasks_core::MemoryCredentialStore::Operation::Read), row.reads);
  EXPECT_EQ(last("sync-status")["state"], row.state);
  if (row.error) {
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(tasks_core::core_error_message(outcome.error()), row.error);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(app.events->named("changes").empty());
  } else {
    ASSERT_TRUE(outcome.ok());
    EXPECT_NE(current_connection(app.state()), nullptr);
    EXPECT_EQ(sent().front(), "PROPFIND " + home);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SyncRunReloadTest,
    ::testing::Values(ReloadRow{"FirstReload", true, std::nullopt, 1, "idle", nullptr},
                      ReloadRow{"IntervalPassed", true, 301, 1, "idle", nullptr},
                      ReloadRow{"TooSoon", true, 10, 0, "auth-required", "Please sign in again"},
                      ReloadRow{"LastReloadInTheFuture", true, -60, 0, "auth-required", "Please sign in again"},
                      ReloadRow{"NoPasswordStored", false, std::nullopt, 1, "auth-required", "Please sign in again"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that read the connection before a sign-out took it away must not bring the signed-out
// account's lists back into the emptied store.
TEST_F(SyncRunTest, ARunThatWaitedForTheLockUsesTheConnectionHeldThen) {
  server.add_calendar("work");
  connect();
  const auto held = current_connection(app.state());
  const long before = held.use_count();
  tasks_core::Result<std::vector<std::string>> outcome = std::vector<std::string>{};
  std::thread run;
  {
    std::unique_lock sync(app.state().sync_lock);
    run = std::thread([&] { outcome = run_sync(app.app); });
    // The run has taken its reference to the connection and waits for the lock.
    EXPECT_TRUE(eventually([&] { return held.use_count() > before; }));
    // What a sign-out does under the lock.
    auto store = app.state().store.lock();
    store_client(app.state(), nullptr);
    (void)tasks_core::clear_account(*store);
  }
  run.join();

  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(tasks_core::core_error_message(outcome.error()), "Not signed in");
  EXPECT_TRUE(server.requests().empty());
  with_store([](Store& s) {
    EXPECT_TRUE(s.lists.empty());
    EXPECT_FALSE(s.last_sync.has_value());
  });
}

// A sign-in to another account while a run of the old one talks to its server waits for the run,
// so that the old account's lists never land in the new account's store.
TEST_F(SyncRunTest, ASignInToAnotherAccountWaitsForTheRunOfTheOldOne) {
  server.add_calendar("work");
  connect();
  FakeCalDav other;
  const auto other_connection = other.connection();
  SignInPlan plan;
  plan.account.server_url = "http://127.0.0.1/";
  plan.account.username = "bob";
  plan.account.principal_url = "/principals/bob/";
  plan.account.home_url = other_connection->home.href();
  plan.client = other_connection->client;
  plan.home = other_connection->home;
  plan.password = "bobs secret";

  std::future<tasks_core::Status> committing;
  std::once_flag once;
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PROPFIND") {
      std::call_once(once, [&] {
        committing = std::async(std::launch::async, [&] { return commit_sign_in(app.app, plan); });
        // Gives a sign-in that does not wait for the run the time to finish before the answer.
        (void)committing.wait_for(std::chrono::milliseconds(200));
      });
    }
    return std::nullopt;
  });

  EXPECT_TRUE(run_sync(app.app).ok());
  ASSERT_TRUE(committing.valid());
  ASSERT_TRUE(committing.get().ok());

  with_store([&](Store& s) {
    ASSERT_TRUE(s.account.has_value());
    EXPECT_EQ(s.account->username, "bob");
    EXPECT_TRUE(s.lists.empty());
    EXPECT_FALSE(s.last_sync.has_value());
  });
  EXPECT_EQ(current_connection(app.state())->client, other_connection->client);
}

TEST(SyncResultJson, KeepsTheKeyOrderAndWritesNullForNoError) {
  SyncResult result;
  result.changes.text = R"({"from":1,"to":1})";
  result.notices = {"one", "two"};
  const std::string text = sync_result_to_json(result);
  EXPECT_EQ(text.rfind("{\"changes\":{\"from\":1,", 0), 0u);
  EXPECT_NE(text.find("},\"notices\":[\"one\",\"two\"],\"error\":null}"), std::string::npos);
  result.error = "Not signed in";
  EXPECT_NE(sync_result_to_json(result).find(",\"error\":\"Not signed in\"}"), std::string::npos);
}

}  // namespace
