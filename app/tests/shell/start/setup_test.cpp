/*
 * Tests `setup`, which resolves the data folder from the environment and writes the notification
 * icon before registering for notifications. It then builds the tray, registers the app state,
 * registers the quick add shortcut and applies the launch flags. After it returns, the scheduler's
 * first step on the runtime logs an environment line. That line takes four more calls, so tests
 * wait for them before comparing calls or tearing down. Further tests cover unreadable data files,
 * settings defaults, tray and notifier failures, install kind, a background password read and
 * start-hidden.
 */
#include "shell/start/setup.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "base/log.hpp"
#include "settings/settings.hpp"
#include "shell/quick_add/quick_add.hpp"
#include "shell/reminders/notification_icon.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/start/startup_environment.hpp"
#include "store/cache_file.hpp"
#include "sync/sync_status.hpp"

namespace quorvel::test {
namespace {

using tasks_core::read_file_text;
using tasks_core::write_file_text;

// The calls of the scheduler's first step, which runs on the runtime after setup returned.
const std::vector<std::string> kEnvironmentLineCalls{"executable", "env APPIMAGE", "env XDG_SESSION_TYPE",
                                                     "env XDG_CURRENT_DESKTOP"};

// The last environment lookup marks the end of the scheduler's first step, so the full call list
// is stable after this.
void wait_for_scheduler(ShellFixture& t) {
  ASSERT_TRUE(eventually([&] { return t.fake->count("env XDG_CURRENT_DESKTOP") == 1; }));
}

// A probe records the state at each key call, which checks when each step runs and not only the
// order of calls.
TEST(SetupTest, StepsRunInTheirOrder) {
  ShellFixture t;
  // A taken shortcut does not stop setup, and it becomes the state's shortcut error.
  t.fake->fail("shortcut.register", "taken");
  std::mutex mutex;
  std::vector<std::string> facts;
  t.fake->set_probe([&](const std::string& call) {
    std::lock_guard lock(mutex);
    // The state counts as registered once the app handle exists.
    const bool registered = t.app.app().has_value();
    if (call.rfind("notifier.register", 0) == 0) {
      facts.push_back(
          "identity: icon " +
          std::string(std::filesystem::exists(t.data_dir() / kNotificationIconFileName) ? "written" : "missing") +
          ", state " + (registered ? "registered" : "not yet"));
    } else if (call == "tray.build main") {
      facts.push_back(std::string("tray: state ") + (registered ? "registered" : "not yet"));
    } else if (call == "shortcut.unregister-all") {
      AppState& state = t.state();
      facts.push_back(std::string("shortcut: state registered, tray ") + (state.tray_available ? "true" : "false") +
                      ", hidden " + (state.start_hidden ? "true" : "false"));
    } else if (call == "exists main") {
      facts.push_back("launch flags: shortcut error " + t.state().shortcut_error.lock()->value_or("none"));
    }
  });

  // The `show` flag is what adds the unminimize, show and focus calls after the existence check.
  ASSERT_TRUE(setup(t.app, LaunchFlags{.show = true}).ok());
  wait_for_scheduler(t);

  // The data folder is read from the first variable only, because it is set.
  std::vector<std::string> expected{
      "env XDG_DATA_HOME",
      "notifier.register Quorvel " + (t.data_dir() / kNotificationIconFileName).string(),
      "tray.build main",
      "shortcut.unregister-all",
      "shortcut.register Super+Alt+N",
      "exists main",
      "unminimize main",
      "show main",
      "focus main",
  };
  expected.insert(expected.end(), kEnvironmentLineCalls.begin(), kEnvironmentLineCalls.end());
  EXPECT_EQ(t.fake->calls(), expected);
  // The icon exists before the notifier registers, and the state is registered after the tray but
  // before shortcuts. The shortcut error is set before the launch flags are applied.
  EXPECT_EQ(facts, (std::vector<std::string>{
                       "identity: icon written, state not yet",
                       "tray: state not yet",
                       "shortcut: state registered, tray true, hidden false",
                       "launch flags: shortcut error Super+Alt+N is already used by the desktop or another app. "
                       "Pick a different shortcut.",
                   }));
}

// Without either variable there is no data folder, so setup fails after the two lookups and
// registers no state.
TEST(SetupTest, WithoutADataFolderNothingElseHappens) {
  ShellFixture t;
  t.fake->set_variable("XDG_DATA_HOME", std::nullopt);
  t.fake->set_variable("HOME", std::nullopt);
  EXPECT_FALSE(setup(t.app, {}).ok());
  EXPECT_EQ(t.fake->calls(), (std::vector<std::string>{"env XDG_DATA_HOME", "env HOME"}));
  EXPECT_FALSE(t.app.app().has_value());
}

// A first start gives defaults everywhere. With no stored account, the keyring is never read, yet
// `credentials_ready` is still set.
TEST(SetupTest, FirstStartWithAnEmptyDataFolder) {
  ShellFixture t;
  ASSERT_TRUE(setup(t.app, {}).ok());
  wait_for_scheduler(t);
  AppState& state = t.state();
  EXPECT_EQ(state.data_dir, t.data_dir());
  EXPECT_EQ(sync_status_to_json(current_sync_status(state)).dump(),
            R"({"state":"signed-out","message":null,"lastSync":null,"pending":0})");
  EXPECT_EQ(current_settings(state), tasks_core::Settings{});
  EXPECT_EQ(*state.reminder_state.lock(), tasks_core::AlarmState{});
  EXPECT_TRUE(state.credentials_ready.is_set());
  EXPECT_EQ(t.keyring->calls(tasks_core::MemoryCredentialStore::Operation::Read), 0);
  EXPECT_FALSE(state.shortcut_error.lock()->has_value());
  EXPECT_FALSE(state.start_hidden);
  EXPECT_TRUE(state.tray_available);
  EXPECT_FALSE(state.quick_add_pending || state.quick_add_ready || state.quick_add_creating);
  EXPECT_EQ(t.fake->tray(), tray_model());
  // Nothing is sent at start, the main window is not shown, and only the icon is written.
  for (const std::string& call : t.fake->calls()) {
    EXPECT_EQ(call.rfind("event", 0), std::string::npos) << call;
    EXPECT_NE(call, "show main");
  }
  std::vector<std::string> files;
  // Only the notification icon is written, and no cache, settings or reminder file is created.
  for (const auto& entry : std::filesystem::directory_iterator(t.data_dir())) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"notification-icon.png"});
}

// Each data file that did not read gets its word in the one notice the main window shows: the
// cache's first, then the reminders', then the settings'; the files are kept.
TEST(SetupTest, TheDataFilesThatDidNotReadAreToldInOneNotice) {
  // The cache is cut-off JSON, the reminders file is valid JSON of the wrong shape, and the
  // settings file is not JSON.
  ShellFixture t;
  std::filesystem::create_directories(t.data_dir());
  write_file_text(t.data_dir() / tasks_core::kCacheFileName, "{\"entries\":");
  write_file_text(t.data_dir() / "reminders.json", "[]");
  write_file_text(t.data_dir() / "settings.json", "nope");
  ASSERT_TRUE(setup(t.app, {}).ok());
  wait_for_scheduler(t);
  const std::optional<std::string> notice = *t.state().data_notice.lock();
  ASSERT_TRUE(notice);
  const std::size_t cache = notice->find("Your saved tasks could not be read (");
  const std::size_t reminders = notice->find(" Your reminders' state could not be read (");
  const std::size_t settings = notice->find(" Your settings could not be read (");
  // The cache's message opens the notice, and the later messages each start with a space.
  EXPECT_EQ(cache, 0u) << *notice;
  EXPECT_NE(reminders, std::string::npos) << *notice;
  EXPECT_NE(settings, std::string::npos) << *notice;
  EXPECT_LT(reminders, settings) << *notice;
  // The settings file keeps its content in place.
  EXPECT_EQ(read_file_text(t.data_dir() / "settings.json"), "nope");
  std::size_t kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(t.data_dir())) {
    kept += entry.path().filename().string().ends_with(".corrupt.json") ? 1 : 0;
  }
  // Two `.corrupt.json` copies appear while the settings file stays, so only the cache and the
  // reminders file are copied aside.
  EXPECT_EQ(kept, 2u);
}

struct SettingsRow {
  std::optional<std::string> file;  // none: no settings.json
  tasks_core::Settings expected;
  std::vector<std::string> shortcut_calls;
};

// Builds default settings with one change applied, for the expected values.
tasks_core::Settings with(std::function<void(tasks_core::Settings&)> change) {
  tasks_core::Settings settings;
  change(settings);
  return settings;
}

TEST(SetupTest, SettingsAreReadWithDefaultsAndTheFileIsLeftAlone) {
  const std::vector<std::string> registered{"shortcut.unregister-all", "shortcut.register Super+Alt+N"};
  const std::vector<std::string> none{"shortcut.unregister-all"};
  const tasks_core::Settings defaults;
  // A wrongly typed field falls back to its own default alone. A duplicate key, a fractional
  // reminder or trailing text makes the whole file default. Unknown keys are ignored. A null or
  // blank shortcut registers nothing, but blank text is kept as given.
  const SettingsRow rows[] = {
      {std::nullopt, defaults, registered},
      {R"({"closeToTray": false})", with([](auto& s) { s.close_to_tray = false; }), registered},
      // One wrong value takes its default alone.
      {R"({"closeToTray": "yes", "quickAddShortcut": null})", with([](auto& s) { s.quick_add_shortcut.reset(); }),
       none},
      {R"({"reminders": false, "reminders": false})", defaults, registered},
      {R"({"defaultReminder": 1.5})", defaults, registered},
      {"{\"closeToTray\": false}\n}", defaults, registered},
      {R"({"defaultReminder": null, "trayHintShown": true, "unknown": [1]})",
       with([](auto& s) { s.default_reminder.reset(), s.tray_hint_shown = true; }), registered},
      {R"({"quickAddShortcut": null})", with([](auto& s) { s.quick_add_shortcut.reset(); }), none},
      {R"({"quickAddShortcut": "  "})", with([](auto& s) { s.quick_add_shortcut = "  "; }), none},
      {R"({"quickAddShortcut": "Ctrl+Shift+Space"})",
       with([](auto& s) { s.quick_add_shortcut = "Ctrl+Shift+Space"; }),
       {"shortcut.unregister-all", "shortcut.register Ctrl+Shift+Space"}},
  };
  for (const SettingsRow& row : rows) {
    ShellFixture t;
    const auto path = t.data_dir() / "settings.json";
    if (row.file) {
      std::filesystem::create_directories(t.data_dir());
      write_file_text(path, *row.file);
    }
    ASSERT_TRUE(setup(t.app, {}).ok());
    const std::string label = row.file.value_or("<none>");
    EXPECT_EQ(current_settings(t.state()), row.expected) << label;
    // Even a blank shortcut gives no shortcut error, because none is registered.
    EXPECT_FALSE(t.state().shortcut_error.lock()->has_value()) << label;
    std::vector<std::string> shortcut_calls;
    for (const std::string& call : t.fake->calls()) {
      if (call.rfind("shortcut.", 0) == 0) shortcut_calls.push_back(call);
    }
    EXPECT_EQ(shortcut_calls, row.shortcut_calls) << label;
    // Setup never rewrites the settings file, and it creates none when the file is missing.
    EXPECT_EQ(read_file_text(path), row.file.value_or("<missing>")) << label;
    // Waits before the loop ends, so the fixture is not destroyed while the scheduler still runs.
    wait_for_scheduler(t);
  }
}

// A failed notification registration is only a warning, and the environment line still reports
// notifications and buttons as true. A failed tray is an error and makes the tray unavailable. A
// non-UTF-8 desktop value is reported as not UTF-8.
TEST(SetupTest, AFailingTrayIsLoggedAndTheEnvironmentLineSaysSo) {
  tasks_core::LogCapture capture;
  ShellFixture t;
  t.fake->fail("tray.build", "no status notifier host");
  t.fake->fail("notifier.register", "no notification service");
  t.fake->set_variable("XDG_SESSION_TYPE", "x11");
  t.fake->set_variable("XDG_CURRENT_DESKTOP", "\xff\xfe");  // not UTF-8: said so
  t.fake->set_executable("/usr/bin/quorvel");
  ASSERT_TRUE(setup(t.app, {}).ok());
  EXPECT_FALSE(t.state().tray_available);
  ASSERT_TRUE(eventually([&] { return capture.contains("Quorvel on linux"); }));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{
                "[warn][quorvel_lib::notify] registering for notifications failed: no notification "
                "service",
                "[error][quorvel_lib] creating the tray icon failed: no status notifier host",
                "[warn][quorvel_lib] no tray icon: AppIndicator library not found",
                "[info][quorvel_lib] the quick add shortcut Super+Alt+N is registered",
                "[info][quorvel_lib] Quorvel on linux (linux): session x11, desktop not UTF-8, tray false, "
                "notifications true (buttons true)",
            }));
}

// A tray that builds but is not shown counts as no tray, and it logs no error. An unset desktop
// variable is reported as unset.
TEST(SetupTest, ABuiltTrayThatNoDesktopShowsIsNoTrayAndNoFault) {
  tasks_core::LogCapture capture;
  ShellFixture t;
  t.fake->set_tray_shown(false);  // stock GNOME: no StatusNotifier host
  t.fake->set_variable("XDG_SESSION_TYPE", "wayland");
  ASSERT_TRUE(setup(t.app, {}).ok());
  EXPECT_EQ(t.fake->count("tray.build main"), 1u);
  EXPECT_FALSE(t.state().tray_available);
  ASSERT_TRUE(eventually([&] { return capture.contains("Quorvel on linux"); }));
  EXPECT_FALSE(capture.contains("[error]"));
  EXPECT_TRUE(capture.contains("session wayland, desktop unset, tray false,"));
}

struct KindRow {
  std::optional<std::string> executable;
  std::optional<std::string> appimage;
  std::string kind;
};

// An executable under `/nix/store`, or exactly that path, gives nix even when APPIMAGE is set. A
// mere prefix such as `/nix/storex`, or a relative path, does not. Any APPIMAGE value, even empty,
// gives appimage otherwise, and the fallback is linux.
TEST(SetupTest, InstallKind) {
  const KindRow rows[] = {
      {"/nix/store/abc/bin/quorvel", std::nullopt, "nix"},
      {"/nix/store/abc/bin/quorvel", "/tmp/Quorvel.AppImage", "nix"},
      {"/nix/store", std::nullopt, "nix"},
      {"/nix/storex/quorvel", "", "appimage"},
      {"nix/store/abc/quorvel", std::nullopt, "linux"},
      {"/usr/bin/quorvel", std::nullopt, "linux"},
      {std::nullopt, std::nullopt, "linux"},
      {std::nullopt, "x", "appimage"},
  };
  for (const KindRow& row : rows) {
    auto fake = FakeShell::make();
    if (row.executable) fake->set_executable(std::filesystem::path(*row.executable));
    fake->set_variable("APPIMAGE", row.appimage);
    EXPECT_EQ(install_kind(*fake), row.kind) << row.executable.value_or("<unknown>");
  }
}

// A saved account makes the status idle at once, while its password is read in the background.
TEST(SetupTest, AStoredAccountStartsIdleBeforeThePasswordIsLoaded) {
  ShellFixture t;
  {
    tasks_core::Store saved;
    tasks_core::Account account;
    account.server_url = "https://dav.example.com/dav.php";
    account.username = "alice";
    account.home_url = "https://dav.example.com/dav.php/calendars/alice/";
    saved.account = account;
    saved.last_sync = "2025-03-01T08:15:00Z";
    put_entry(saved, "/a.ics", tasks_core::EntryState::Synced);
    // The created and deleted entries count as pending, while the synced one does not, which gives
    // 2.
    put_entry(saved, "/b.ics", tasks_core::EntryState::Created);
    put_entry(saved, "/d.ics", tasks_core::EntryState::Deleted);
    saved.path = t.data_dir() / tasks_core::kCacheFileName;
    ASSERT_TRUE(tasks_core::save_cache(saved).ok());
  }
  // The keyring holds the read until the test lets it go.
  std::mutex mutex;
  std::condition_variable changed;
  bool reading = false, release = false;
  // The hook blocks every keyring read until `release` is set, so the test can observe the state
  // mid-read.
  t.keyring->set_hook([&](auto, const std::string&) {
    std::unique_lock lock(mutex);
    reading = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  });

  ASSERT_TRUE(setup(t.app, {}).ok());
  {
    std::unique_lock lock(mutex);
    // Waits until setup's background read has reached the keyring.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return reading; }));
  }
  EXPECT_EQ(sync_status_to_json(current_sync_status(t.state())).dump(),
            R"({"state":"idle","message":null,"lastSync":"2025-03-01T08:15:00Z","pending":2})");
  // The password read is still held, so credentials are not ready yet.
  EXPECT_FALSE(t.state().credentials_ready.is_set());
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  // Once released, the read finishes and marks credentials ready.
  EXPECT_TRUE(t.state().credentials_ready.wait_for(std::chrono::seconds(10)));
  wait_for_scheduler(t);
}

// Either hidden or quick add starts hidden. Quit asks for exit code 0, and no other flag sets an
// exit code.
TEST(SetupTest, StartHiddenComesFromHiddenOrQuickAdd) {
  const std::pair<LaunchFlags, bool> rows[] = {
      {{}, false},
      {{.hidden = true}, true},
      {{.quick_add = true}, true},
      {{.show = true}, false},
      {{.quit = true}, false},
  };
  for (const auto& [flags, hidden] : rows) {
    ShellFixture t;
    ASSERT_TRUE(setup(t.app, flags).ok());
    EXPECT_EQ(t.state().start_hidden, hidden);
    EXPECT_EQ(t.fake->exit_code(), flags.quit ? std::optional<int>(0) : std::nullopt);
    wait_for_scheduler(t);
  }
}

}  // namespace
}  // namespace quorvel::test
