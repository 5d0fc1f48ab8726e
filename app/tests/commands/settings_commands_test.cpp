/*
 * Tests the settings commands (get_settings, update_settings, prepare_for_update) by sending them
 * through dispatch_command to a ShellApp built on FakeShell, with launch-at-login backed by a real
 * autostart entry under a temporary home. Each test builds its own SettingsFixture, which points
 * the XDG variables at that folder, installs the app state and pumps the fake's posted main-thread
 * work until the command answers. The assertions compare four things: the exact JSON text of the
 * answer, built by view(); the settings file on disk; the shortcut actions the fake records; and
 * side files such as reminders.json, the autostart entry and the cache. Many cases check that a
 * refused patch leaves memory, disk and shortcuts untouched, and that overlapping or blocked saves
 * still leave the file equal to the state.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_fixture.hpp"
#include "reminders/due_reminders.hpp"
#include "settings/settings.hpp"
#include "shell/platform/xdg_autostart.hpp"
#include "store/cache_file.hpp"
#include "temp_folder.hpp"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A shell over FakeShell whose launch-at-login service is the real autostart entry in a temporary
// configuration folder. Calls pump the fake's main thread until they are answered.
class SettingsFixture {
 public:
  // The initialiser of app calls port(), which reads fake. This works only because fake is
  // declared above app and members are initialised in declaration order. The temporary home is
  // declared first, so its path exists before the variables below refer to it.
  explicit SettingsFixture(tasks_core::Settings settings = {}, StartValues start = {}, tasks_core::Store store = {})
      : fake(FakeShell::make()),
        keyring(std::make_shared<tasks_core::MemoryCredentialStore>()),
        app(port(), runtime, keyring) {
    // The variables match data_dir() and entry(), so every file the app writes lands inside the
    // temporary folder and can be inspected or blocked by a test.
    fake->set_variable("XDG_DATA_HOME", (home / "data").string());
    fake->set_variable("XDG_CONFIG_HOME", (home / "config").string());
    fake->set_variable("HOME", home.path().string());
    fake->set_executable(home / "bin" / "quorvel");
    fake->add_window(std::string(kMainWindow));
    // A store without a path is given the cache file inside data_dir(). This is where the
    // prepare_for_update tests look for it.
    if (!store.path) store.path = data_dir() / tasks_core::kCacheFileName;
    EXPECT_TRUE(app.manage_state(make_app_state(data_dir(), std::move(store), std::move(settings), SteadyClock::now(),
                                                std::move(start)))
                    .ok());
  }
  ~SettingsFixture() {
    runtime.shutdown();
    fake->close_main();
  }

  std::filesystem::path data_dir() const { return home / "data" / "app.quorvel.desktop"; }
  std::filesystem::path entry() const { return home / "config" / "autostart" / "app.quorvel.desktop"; }
  AppState& state() const { return app.app()->state(); }

  // Waits by draining posted work, and sleeps 2 ms only on rounds where nothing ran. At most 5000
  // idle rounds gives about 10 seconds (5000 × 2 ms) before the call gives up and returns the "<no
  // answer>" reply instead of hanging.
  CommandReply call(const std::string& name, const std::string& arguments = "{}") {
    Answers answers;
    CommandCall call{name, arguments, "main", answers.responder(name)};
    EXPECT_TRUE(dispatch_command(app, call));
    call = {};
    for (int i = 0; i < 5000 && answers.replies().empty(); ++i) {
      if (fake->run_posted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (answers.replies().empty()) return {false, "<no answer>"};
    return answers.replies().front();
  }
  // Wraps the patch text in the command's argument object: update("{}") sends {"patch":{}}.
  CommandReply update(const std::string& patch) { return call("update_settings", R"({"patch":)" + patch + "}"); }

  tasks_core::TempFolder home;
  std::shared_ptr<FakeShell> fake;
  Runtime runtime{4, 2};
  std::shared_ptr<tasks_core::MemoryCredentialStore> keyring;
  ShellApp app;

 private:
  // Keeps every other service of the fake and replaces only launch-at-login with a real
  // XdgAutostart. Launch-at-login changes therefore create and delete the file at entry().
  ShellPort port() {
    ShellPort port = fake->port();
    port.launch_at_login = std::make_shared<XdgAutostart>(fake, "--hidden");
    return port;
  }
};

// Builds the exact text get_settings is expected to answer, so key order matters. shortcut_error
// is inserted raw, so callers pass either "null" or a quoted string. For example, view(kDefaults,
// false, "null", false) yields the settings fields followed by "launchAtLogin":false,
// "shortcutError":null and the fixed platform block with "tray":false.
std::string view(const std::string& settings, bool launch, const std::string& shortcut_error, bool tray) {
  return "{" + settings + R"(,"launchAtLogin":)" + (launch ? "true" : "false") + R"(,"shortcutError":)" +
         shortcut_error +
         R"(,"nativeNotifications":true,"platform":{"os":"linux","installKind":"linux","wayland":false,"tray":)" +
         (tray ? "true" : "false") + R"(,"notificationActions":true,"autostartError":null}})";
}

// The settings part of the view for a default-constructed Settings, in the order the view writes
// its keys.
const std::string kDefaults =
    R"("closeToTray":true,"reminders":true,"defaultReminder":0,"quickAddShortcut":"Super+Alt+N","trayHintShown":false)";

}  // namespace

// The first scope checks a plain start; the second changes three inputs at once: tray
// availability, a stored shortcut error and an APPIMAGE variable.
TEST(SettingsCommandsTest, GetSettingsOnDefaultsAnswersTheExactView) {
  {
    SettingsFixture t;
    EXPECT_EQ(t.call("get_settings"), (CommandReply{true, view(kDefaults, false, "null", false)}));
    // Reading the settings performs no shell action at all.
    EXPECT_TRUE(t.fake->actions().empty());
  }
  SettingsFixture t({}, StartValues{.tray_available = true});
  *t.state().shortcut_error.lock() = "taken";
  t.fake->set_variable("APPIMAGE", "/tmp/Quorvel.AppImage");
  std::string expected = view(kDefaults, false, R"("taken")", true);
  // 21 is the length of "installKind":"linux" with its quotes: 13 for the quoted key, 1 for the
  // colon and 7 for the quoted value. The whole pair is replaced by its AppImage form.
  expected.replace(expected.find(R"("installKind":"linux")"), 21, R"("installKind":"appimage")");
  EXPECT_EQ(t.call("get_settings"), (CommandReply{true, expected}));
}

TEST(SettingsCommandsTest, WaylandTellsWhetherTheSessionIsAWaylandOne) {
  struct Row {
    std::optional<std::string> wayland_display;
    std::optional<std::string> session_type;
    bool display_is_wayland;
    bool wayland;
  };
  // Going by the rows, the answer is true when WAYLAND_DISPLAY is non-empty, when XDG_SESSION_TYPE
  // is "wayland", or when the fake reports a Wayland display. An empty WAYLAND_DISPLAY counts as
  // absent.
  const Row rows[] = {
      {std::nullopt, std::nullopt, false, false},
      {std::nullopt, "x11", false, false},
      {"", "x11", false, false},  // an empty WAYLAND_DISPLAY names no compositor
      {"wayland-0", std::nullopt, false, true},
      {std::nullopt, "wayland", false, true},
      {"wayland-0", "wayland", false, true},  // the program on X11 through XWayland
      {std::nullopt, std::nullopt, true, true},
  };
  for (const Row& row : rows) {
    SettingsFixture t;
    t.fake->set_variable("WAYLAND_DISPLAY", row.wayland_display);
    t.fake->set_variable("XDG_SESSION_TYPE", row.session_type);
    t.fake->set_wayland_display(row.display_is_wayland);
    const CommandReply reply = t.call("get_settings");
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(nlohmann::json::parse(reply.body)["platform"]["wayland"], row.wayland)
        << row.wayland_display.value_or("-") << " " << row.session_type.value_or("-") << " " << row.display_is_wayland;
  }
}

// Even an empty patch saves. The file equals the serialisation of the defaults, and its six
// newlines make seven lines. No shortcut is touched and no reminder state is written.
TEST(SettingsCommandsTest, AnEmptyPatchRewritesTheFileAndRegistersNothing) {
  SettingsFixture t;
  const CommandReply reply = t.update("{}");
  EXPECT_EQ(reply, (CommandReply{true, view(kDefaults, false, "null", false)}));
  const std::string file = tasks_core::read_file_text(t.data_dir() / "settings.json");
  EXPECT_EQ(file, tasks_core::settings_to_json({}));
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 6);  // seven lines
  EXPECT_TRUE(t.fake->actions().empty());
  EXPECT_FALSE(std::filesystem::exists(t.data_dir() / "reminders.json"));
}

TEST(SettingsCommandsTest, ShortcutChangesRegisterOnlyWhenTheTextChanges) {
  struct Case {
    std::string patch;
    std::optional<std::string> error_before;
    bool refuse;
    std::vector<std::string> actions;
    std::optional<std::string> stored;
    std::optional<std::string> error_after;
  };
  // Registration follows a text comparison against the stored shortcut, made before trimming. An
  // equal text skips the unregister/register pair and keeps the previous error. A blank or null
  // text only releases every shortcut and clears both the shortcut and the error.
  const std::vector<Case> cases = {
      // blank text: everything released, nothing registered, no shortcut, no error
      {R"({"quickAddShortcut":"   "})", "old", false, {"shortcut.unregister-all"}, std::nullopt, std::nullopt},
      {R"({"quickAddShortcut":null})", "old", false, {"shortcut.unregister-all"}, std::nullopt, std::nullopt},
      // the stored text again: nothing registered, the stored error stays
      {R"({"quickAddShortcut":"Super+Alt+N"})", "old", false, {}, "Super+Alt+N", "old"},
      // surrounding spaces make another text: registered (trimmed), stored exactly as sent
      {R"({"quickAddShortcut":" Ctrl+K "})",
       std::nullopt,
       false,
       {"shortcut.unregister-all", "shortcut.register Ctrl+K"},
       " Ctrl+K ",
       std::nullopt},
      // a refused shortcut stores the user's sentence and the command succeeds
      {R"({"quickAddShortcut":"Ctrl+J"})",
       std::nullopt,
       true,
       {"shortcut.unregister-all", "shortcut.register Ctrl+J"},
       "Ctrl+J",
       "Ctrl+J is already used by the desktop or another app. Pick a different shortcut."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch);
    SettingsFixture t;
    *t.state().shortcut_error.lock() = c.error_before;
    if (c.refuse) t.fake->fail("shortcut.register");
    const CommandReply reply = t.update(c.patch);
    EXPECT_TRUE(reply.ok) << reply.body;
    std::vector<std::string> actions;
    // Only "shortcut." actions are compared, because a successful registration can also post other
    // window work.
    for (const std::string& a : t.fake->actions()) {
      if (a.rfind("shortcut.", 0) == 0) actions.push_back(a);
    }
    EXPECT_EQ(actions, c.actions);
    // The outcome is checked in three places: the settings in memory, the stored error and the
    // file reloaded from disk.
    EXPECT_EQ(current_settings(t.state()).quick_add_shortcut, c.stored);
    EXPECT_EQ(t.state().shortcut_error.copy(), c.error_after);
    EXPECT_EQ(tasks_core::load_settings(t.data_dir() / "settings.json").quick_add_shortcut, c.stored);
  }
}

// After a successful registration, the quick-add window is created ahead of time by posted work.
// The extra run_posted lets that work run before the count is taken.
TEST(SettingsCommandsTest, ANewShortcutWithoutErrorPrecreatesTheQuickAddWindow) {
  SettingsFixture t;
  EXPECT_TRUE(t.update(R"({"quickAddShortcut":"Ctrl+K"})").ok);
  t.fake->run_posted();
  EXPECT_EQ(t.fake->count("create quick-add"), 1u);
}

// Turning reminders off writes no reminder file. Turning them on writes one whose "since" lies
// between the two clock readings taken around the call, and the state in memory holds the same
// instant.
TEST(SettingsCommandsTest, SwitchingRemindersOnStartsThemFromThatCall) {
  SettingsFixture t;
  const auto path = t.data_dir() / "reminders.json";
  EXPECT_TRUE(t.update(R"({"reminders":false})").ok);
  EXPECT_FALSE(std::filesystem::exists(path));
  const auto before = tasks_core::Instant::from_time_point(std::chrono::system_clock::now());
  EXPECT_TRUE(t.update(R"({"reminders":true})").ok);
  const auto after = tasks_core::Instant::from_time_point(std::chrono::system_clock::now());
  auto written = tasks_core::alarm_state_from_json(tasks_core::read_file_text(path));
  ASSERT_TRUE(written.ok());
  ASSERT_TRUE(written->since.has_value());
  EXPECT_LE(before, *written->since);
  EXPECT_GE(after, *written->since);
  EXPECT_EQ(t.state().reminder_state.copy().since, written->since);

  // On again: the file is left alone.
  std::filesystem::remove(path);
  // The setting is already on, so this patch changes nothing and the deleted file is not
  // recreated.
  EXPECT_TRUE(t.update(R"({"reminders":true})").ok);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SettingsCommandsTest, PatchFieldsApplyAsTheirTableSays) {
  struct Case {
    std::string patch;
    bool ok;
    std::string settings;  // the view's settings part after the call
  };
  // The cases show four things. A null defaultReminder is stored as null, while 1.5 is refused. A
  // null boolean leaves the field as it was. trayHintShown cannot be set through a patch. A
  // duplicated key refuses the whole patch.
  const std::vector<Case> cases = {
      {R"({"defaultReminder":-900})", true,
       R"("closeToTray":true,"reminders":true,"defaultReminder":-900,"quickAddShortcut":"Super+Alt+N","trayHintShown":false)"},
      {R"({"defaultReminder":null})", true,
       R"("closeToTray":true,"reminders":true,"defaultReminder":null,"quickAddShortcut":"Super+Alt+N","trayHintShown":false)"},
      {R"({"defaultReminder":1.5})", false, kDefaults},
      {R"({"closeToTray":null,"reminders":null,"launchAtLogin":null})", true, kDefaults},
      {R"({"closeToTray":false,"trayHintShown":true})", true,
       R"("closeToTray":false,"reminders":true,"defaultReminder":0,"quickAddShortcut":"Super+Alt+N","trayHintShown":false)"},
      {R"({"closeToTray":false,"closeToTray":true})", false, kDefaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch);
    SettingsFixture t;
    const CommandReply reply = t.update(c.patch);
    EXPECT_EQ(reply.ok, c.ok) << reply.body;
    if (c.ok) {
      EXPECT_EQ(reply.body, view(c.settings, false, "null", false));
    }
    // Re-reading through get_settings shows that the state in memory matches the answer, including
    // after a refusal.
    EXPECT_EQ(t.call("get_settings").body, view(c.settings, false, "null", false));
    // A refused argument changes nothing and writes nothing.
    EXPECT_EQ(std::filesystem::exists(t.data_dir() / "settings.json"), c.ok);
  }
}

TEST(SettingsCommandsTest, ValuesBeyondTheirLimitsAreRefusedWithTheirTexts) {
  struct Case {
    std::string patch;
    std::string refusal;  // empty: accepted
  };
  // 100 characters is the longest accepted shortcut. The 700 KiB case checks that a very long text
  // gets the same refusal. -31622400 seconds is 366 × 86400, the earliest accepted reminder, so
  // one second more is refused, as is the largest 64-bit integer.
  const std::vector<Case> cases = {
      {R"({"quickAddShortcut":")" + std::string(100, 'k') + R"("})", ""},
      {R"({"quickAddShortcut":")" + std::string(101, 'k') + R"("})", "A shortcut can have at most 100 characters"},
      {R"({"quickAddShortcut":")" + std::string(700 * 1024, 'k') + R"("})",
       "A shortcut can have at most 100 characters"},
      {R"({"quickAddShortcut":"Super+\u0000N"})", "A shortcut cannot contain control characters"},
      {R"({"quickAddShortcut":"Ctrl+\u001bN"})", "A shortcut cannot contain control characters"},
      {R"({"quickAddShortcut":" \t "})", ""},  // blank: no shortcut
      {R"({"defaultReminder":-31622400})", ""},
      {R"({"defaultReminder":-31622401})", "The default reminder must be within a year of the due time"},
      {R"({"defaultReminder":9223372036854775807})", "The default reminder must be within a year of the due time"},
  };
  for (const Case& c : cases) {
    // The trace is cut to 80 characters so the 700 KiB patch does not flood the failure output.
    SCOPED_TRACE(c.patch.substr(0, 80));
    SettingsFixture t;
    const CommandReply reply = t.update(c.patch);
    if (c.refusal.empty()) {
      EXPECT_TRUE(reply.ok) << reply.body;
      continue;
    }
    EXPECT_EQ(reply, (CommandReply{false, c.refusal}));
    // Nothing changed, nothing was written, nothing was registered.
    EXPECT_EQ(t.call("get_settings").body, view(kDefaults, false, "null", false));
    EXPECT_FALSE(std::filesystem::exists(t.data_dir() / "settings.json"));
    EXPECT_TRUE(t.fake->actions().empty());
  }
}

// A second enable must leave the existing entry alone, and the marker line appended between the
// two calls proves that. Disabling deletes the entry, and disabling again still succeeds with
// nothing to delete.
TEST(SettingsCommandsTest, LaunchAtLoginAddsAndRemovesTheEntryOnlyWhenItDiffers) {
  SettingsFixture t;
  EXPECT_EQ(t.update(R"({"launchAtLogin":true})").body, view(kDefaults, true, "null", false));
  ASSERT_TRUE(std::filesystem::exists(t.entry()));
  const auto written = std::filesystem::last_write_time(t.entry());

  // The same state again writes nothing: a marker in the file survives.
  { std::ofstream(t.entry(), std::ios::app) << "X-Marker=1\n"; }
  EXPECT_TRUE(t.update(R"({"launchAtLogin":true})").ok);
  EXPECT_NE(tasks_core::read_file_text(t.entry()).find("X-Marker=1"), std::string::npos);
  (void)written;

  EXPECT_EQ(t.update(R"({"launchAtLogin":false})").body, view(kDefaults, false, "null", false));
  EXPECT_FALSE(std::filesystem::exists(t.entry()));
  EXPECT_TRUE(t.update(R"({"launchAtLogin":false})").ok);
}

// Creating the autostart folder fails, so the command reports the cause after a fixed prefix. The
// closeToTray change in the same patch is still applied both in memory and in the saved file.
TEST(SettingsCommandsTest, AFailedLaunchAtLoginChangeKeepsTheOtherFields) {
  SettingsFixture t;
  // A file where the autostart folder should be: the folder cannot be made.
  std::filesystem::create_directories(t.home / "config");
  { std::ofstream(t.home / "config" / "autostart") << "not a folder"; }
  const CommandReply reply = t.update(R"({"closeToTray":false,"launchAtLogin":true})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body.rfind("Couldn't change the start-up setting: ", 0), 0u) << reply.body;
  EXPECT_GT(reply.body.size(), std::string("Couldn't change the start-up setting: ").size());
  EXPECT_FALSE(current_settings(t.state()).close_to_tray);
  EXPECT_FALSE(tasks_core::load_settings(t.data_dir() / "settings.json").close_to_tray);
}

// With keep_settings_original set, the first save copies the file read at start to one
// settings.*.original.json beside it. The second save adds no copy, and settings.json holds the
// current settings.
TEST(SettingsCommandsTest, TheFirstSaveKeepsTheFileReadAtStartBesideOnce) {
  // The file read at start held a value that was not taken.
  SettingsFixture t({}, StartValues{.keep_settings_original = true});
  const std::string original = R"({"closeToTray":false,"reminders":"off"})";
  std::filesystem::create_directories(t.data_dir());
  tasks_core::write_file_text(t.data_dir() / "settings.json", original);
  EXPECT_TRUE(t.update(R"({"reminders":false})").ok);
  EXPECT_TRUE(t.update(R"({"defaultReminder":-300})").ok);
  std::vector<std::filesystem::path> kept;
  for (const auto& item : std::filesystem::directory_iterator(t.data_dir())) {
    const std::string name = item.path().filename().string();
    if (name.starts_with("settings.") && name.ends_with(".original.json")) kept.push_back(item.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(tasks_core::read_file_text(kept[0]), original);
  EXPECT_EQ(tasks_core::read_file_text(t.data_dir() / "settings.json"),
            tasks_core::settings_to_json(current_settings(t.state())));
}

// Twenty threads send conflicting patches at once, waiting on their own Answers instead of pumping
// the fake. Whatever order they run in, the last file written must match the final state, both
// when reloaded and as exact text.
TEST(SettingsCommandsTest, OverlappingUpdatesLeaveTheFileEqualToTheAnswer) {
  SettingsFixture t;
  std::vector<std::thread> callers;
  std::vector<CommandReply> replies(20);
  for (int i = 0; i < 20; ++i) {
    callers.emplace_back([&t, &replies, i] {
      Answers answers;
      CommandCall call{"update_settings",
                       R"({"patch":{"defaultReminder":)" + std::to_string(i * 60) + R"(,"closeToTray":)" +
                           (i % 2 ? "true" : "false") + "}}",
                       "main", answers.responder("update_settings")};
      dispatch_command(t.app, call);
      call = {};
      answers.wait_for(1);
      replies[i] = answers.replies().front();
    });
  }
  for (auto& caller : callers) caller.join();
  for (const CommandReply& reply : replies) EXPECT_TRUE(reply.ok) << reply.body;
  const tasks_core::Settings on_disk = tasks_core::load_settings(t.data_dir() / "settings.json");
  EXPECT_EQ(on_disk, current_settings(t.state()));
  EXPECT_EQ(tasks_core::read_file_text(t.data_dir() / "settings.json"),
            tasks_core::settings_to_json(current_settings(t.state())));
}

// With a clean store nothing is written. Once the store is dirty, the cache file appears and the
// flag is cleared.
TEST(SettingsCommandsTest, PrepareForUpdateWritesOnlyUnsavedChanges) {
  SettingsFixture t;
  const auto cache = t.data_dir() / tasks_core::kCacheFileName;
  EXPECT_EQ(t.call("prepare_for_update"), (CommandReply{true, "null"}));
  EXPECT_FALSE(std::filesystem::exists(cache));

  t.state().store.lock()->dirty = true;
  EXPECT_EQ(t.call("prepare_for_update"), (CommandReply{true, "null"}));
  EXPECT_TRUE(std::filesystem::exists(cache));
  EXPECT_FALSE(t.state().store.lock()->dirty);
}

// A regular file where the data folder should be makes the save fail. The command reports the
// cause after a fixed prefix. The retry writes the cache, which shows the failed save left the
// store dirty.
TEST(SettingsCommandsTest, PrepareForUpdateReportsAFailedSaveAndRetriesIt) {
  SettingsFixture t;
  const auto cache = t.data_dir() / tasks_core::kCacheFileName;
  // A file where the data folder should be: nothing can be written below it.
  std::filesystem::create_directories(t.home / "data");
  { std::ofstream(t.data_dir()) << "blocked"; }
  t.state().store.lock()->dirty = true;
  const CommandReply failed = t.call("prepare_for_update");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.body.rfind("Could not save local data: ", 0), 0u) << failed.body;

  std::filesystem::remove(t.data_dir());
  EXPECT_EQ(t.call("prepare_for_update"), (CommandReply{true, "null"}));
  EXPECT_TRUE(std::filesystem::exists(cache));
}

// The test holds save_lock so the dispatched command has to wait. The 50 ms sleep shows it has not
// answered yet. The cache's modification time is taken while the lock is still held, and it stays
// unchanged after the command answers.
TEST(SettingsCommandsTest, PrepareForUpdateWaitsForASaveInProgress) {
  SettingsFixture t;
  const auto cache = t.data_dir() / tasks_core::kCacheFileName;
  std::unique_lock saving(t.state().save_lock);
  t.state().store.lock()->dirty = true;
  Answers answers;
  CommandCall call{"prepare_for_update", "{}", "main", answers.responder("prepare_for_update")};
  ASSERT_TRUE(dispatch_command(t.app, call));
  call = {};
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(answers.replies().empty());
  // The save holding the lock writes the data; the waiting command then finds nothing to write.
  ASSERT_TRUE(tasks_core::save_cache(*t.state().store.lock()).ok());
  const auto written = std::filesystem::last_write_time(cache);
  saving.unlock();
  ASSERT_TRUE(answers.wait_for(1));
  EXPECT_EQ(answers.replies().front(), (CommandReply{true, "null"}));
  EXPECT_EQ(std::filesystem::last_write_time(cache), written);
}
