/*
 * Tests the settings module from every side: writing in a fixed seven-line JSON form, loading
 * field by field with warnings captured through LogCapture, keeping unreadable originals aside
 * under clock-stamped names, and saving through a temporary file so that racing threads or a
 * killed process never leave a torn file. The kill test reruns this same test binary as a child; a
 * static initializer sees kSaveLoopVariable and saves the two records in turn forever, before the
 * test framework would run any test. The child writes one byte to a pipe once its first save is
 * done, and only after reading that byte does the parent wait a random pause and send SIGKILL.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "settings/settings.hpp"
#include "store/data_file.hpp"
#include "temp_folder.hpp"

// Declared by hand so the kill test can copy the parent's whole environment into the child's
// posix_spawn environment.
extern char** environ;

using namespace tasks_core;
namespace fs = std::filesystem;

namespace {

// Its value is the settings path; when set and non-empty, the process turns into the endless save
// loop instead of running tests.
constexpr const char* kSaveLoopVariable = "QUORVEL_TEST_SETTINGS_SAVE_LOOP";

// Two records of clearly different lengths, so that a torn file could not pass for either.
Settings first_record() {
  Settings s;
  s.default_reminder = -900;
  return s;
}
// The 3000-character shortcut makes this record thousands of bytes longer than the first, so a
// file cut part way could not parse as either record.
Settings second_record() {
  Settings s;
  s.close_to_tray = false;
  s.reminders = false;
  s.default_reminder = std::nullopt;
  s.quick_add_shortcut = std::string(3000, 'k');
  s.tray_hint_shown = true;
  return s;
}

// When started as the save-loop child of the test below, the process saves the two records in
// turn until it is killed. This runs before the test framework starts.
[[maybe_unused]] const bool kIsSaveLoopChild = [] {
  // An empty value counts as unset, so a normal run never enters the loop.
  const char* path = std::getenv(kSaveLoopVariable);
  if (path == nullptr || *path == '\0') return false;
  // Alternates by i % 2: first_record, then second_record, and so on, until the parent kills the
  // process.
  const Settings records[2] = {first_record(), second_record()};
  bool announced = false;
  for (unsigned long i = 0;; ++i) {
    save_settings(path, records[i % 2]);
    // The byte goes out only after the first save_settings call has returned, so a file written by
    // the loop already exists when the parent starts its pause; a failed write is tried again on
    // the next turn.
    if (!announced) {
      // Tells the parent that the loop runs: one byte on standard output.
      announced = ::write(STDOUT_FILENO, "!", 1) == 1;
    }
  }
  return true;
}();

// What settings_to_json gives for a default Settings: close to tray and reminders on, reminder
// offset 0, the default shortcut, hint not yet shown. The same text is expected on disk after
// saving the defaults.
const std::string kDefaultsText =
    "{\n"
    "  \"closeToTray\": true,\n"
    "  \"reminders\": true,\n"
    "  \"defaultReminder\": 0,\n"
    "  \"quickAddShortcut\": \"Super+Alt+N\",\n"
    "  \"trayHintShown\": false\n"
    "}";

TEST(Settings, DefaultsAreWrittenAsSevenLines) {
  EXPECT_EQ(settings_to_json(Settings{}), kDefaultsText);

  Settings changed;
  changed.close_to_tray = false;
  changed.default_reminder = -900;
  changed.quick_add_shortcut = std::nullopt;
  changed.tray_hint_shown = true;
  EXPECT_EQ(settings_to_json(changed),
            "{\n"
            "  \"closeToTray\": false,\n"
            "  \"reminders\": true,\n"
            "  \"defaultReminder\": -900,\n"
            "  \"quickAddShortcut\": null,\n"
            "  \"trayHintShown\": true\n"
            "}");
  // A missing reminder is written as null, and quotes in the shortcut get a backslash each:
  // Ctrl+"Q" becomes "Ctrl+\"Q\"".
  changed.default_reminder = std::nullopt;
  changed.quick_add_shortcut = "Ctrl+\"Q\"";
  const std::string text = settings_to_json(changed);
  EXPECT_NE(text.find("  \"defaultReminder\": null,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  \"quickAddShortcut\": \"Ctrl+\\\"Q\\\"\",\n"), std::string::npos) << text;
}

// The "data" folder does not exist beforehand, so the save must create it; afterwards only
// settings.json is there and settings.tmp is gone.
TEST(Settings, SaveWritesTheFileThroughItsTemporaryFile) {
  TempFolder dir;
  const fs::path path = dir / "data" / "settings.json";
  save_settings(path, Settings{});
  EXPECT_EQ(read_file_text(path), kDefaultsText);
  EXPECT_FALSE(fs::exists(dir / "data" / "settings.tmp"));
}

struct LoadCase {
  const char* file;  // nullptr: no file
  Settings expected;
  // The warnings, in order (each the start of a line's message); a file with any of them is to be
  // kept before it is saved over.
  std::vector<std::string> warnings = {};
};

// Starts from the defaults and applies one change, so each case states only the fields in which it
// differs from Settings{}.
Settings with(void (*change)(Settings&)) {
  Settings s;
  change(s);
  return s;
}

// One wrong value costs only its own setting; a text that is no JSON object costs them all.
TEST(Settings, LoadingReadsFieldByFieldAndNamesWhatItLeavesOut) {
  const Settings defaults;
  const std::string whole = "settings.json does not read (";
  // Whole-file failures come first: a duplicate key, text after the object, a byte order mark, an
  // array or null each cost every setting. Then come per-field failures such as null for a
  // boolean, a string or a float for the reminder, and 9223372036854775808, one past the largest
  // i64, while 9223372036854775807 itself is read. These keep every other field that did read.
  const std::vector<LoadCase> cases = {
      {nullptr, defaults},
      {"", defaults, {whole}},
      {"nope", defaults, {whole}},
      {"{\"reminders\":false,\"reminders\":false}", defaults, {whole + "duplicate field `reminders`"}},
      {"{\"reminders\":false} x", defaults, {whole + "trailing characters"}},
      {"\xEF\xBB\xBF{\"reminders\":false}", defaults, {whole + "unexpected byte order mark"}},
      {"[true,false,0,null,true]", defaults, {whole + "invalid type: sequence, expected struct Settings"}},
      {"null", defaults, {whole + "invalid type: null, expected struct Settings"}},
      {"{\"closeToTray\":null}",
       defaults,
       {"settings.json: `closeToTray` does not read (invalid type: null, expected a boolean)"}},
      {"{\"trayHintShown\":null,\"reminders\":false}",
       with([](Settings& s) { s.reminders = false; }),
       {"settings.json: `trayHintShown` does not read ("}},
      {"{\"reminders\":\"false\",\"closeToTray\":false}",
       with([](Settings& s) { s.close_to_tray = false; }),
       {"settings.json: `reminders` does not read ("}},
      {"{\"defaultReminder\":1.5,\"quickAddShortcut\":\"Ctrl+Q\"}",
       with([](Settings& s) { s.quick_add_shortcut = "Ctrl+Q"; }),
       {"settings.json: `defaultReminder` does not read ("}},
      {"{\"defaultReminder\":-900.0}", defaults, {"settings.json: `defaultReminder` does not read ("}},
      {"{\"defaultReminder\":\"-900\",\"reminders\":false}",
       with([](Settings& s) { s.reminders = false; }),
       {"settings.json: `defaultReminder` does not read (invalid type: string \"-900\", expected i64); it takes its "
        "default"}},
      {"{\"defaultReminder\":9223372036854775808}", defaults, {"settings.json: `defaultReminder` does not read ("}},
      {"{\"quickAddShortcut\":5,\"defaultReminder\":-60}",
       with([](Settings& s) { s.default_reminder = -60; }),
       {"settings.json: `quickAddShortcut` does not read ("}},
      {"{\"x\":[1,2],\"trayHintShown\":true,\"y\":{\"y\":null}}",
       with([](Settings& s) { s.tray_hint_shown = true; }),
       {"settings.json: unknown key `x` is left out", "settings.json: unknown key `y` is left out"}},
      {"{\"closeToTray\":1,\"reminders\":null,\"trayHintShown\":\"yes\",\"defaultReminder\":[]}",
       defaults,
       {"settings.json: `closeToTray`", "settings.json: `reminders`", "settings.json: `trayHintShown`",
        "settings.json: `defaultReminder`"}},
      {"{}", defaults},
      {"{\"reminders\":false}", with([](Settings& s) { s.reminders = false; })},
      {" {\"reminders\":false}\n", with([](Settings& s) { s.reminders = false; })},
      {"{\"defaultReminder\":null}", with([](Settings& s) { s.default_reminder = std::nullopt; })},
      {"{\"defaultReminder\":-900}", with([](Settings& s) { s.default_reminder = -900; })},
      {"{\"defaultReminder\":9223372036854775807}",
       with([](Settings& s) { s.default_reminder = 9223372036854775807LL; })},
      {"{\"quickAddShortcut\":null}", with([](Settings& s) { s.quick_add_shortcut = std::nullopt; })},
      {"{\"quickAddShortcut\":\"not a shortcut\"}", with([](Settings& s) { s.quick_add_shortcut = "not a shortcut"; })},
      {"{\"trayHintShown\":true,\"quickAddShortcut\":\"A\",\"defaultReminder\":60,\"reminders\":false,"
       "\"closeToTray\":false}",
       Settings{false, false, 60, "A", true}},
  };
  // Each case gets its own fresh folder, so the file count checked below sees only what this case
  // left behind.
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "<no file>");
    TempFolder dir;
    const fs::path path = dir / "settings.json";
    if (c.file) write_file_text(path, c.file);
    LogCapture log;
    const SettingsRead read = load_settings_file(path);
    EXPECT_EQ(read.settings, c.expected);
    // Any warning, whether for the whole file or for one field, means the original must be kept
    // before it is saved over.
    EXPECT_EQ(read.keep_original, !c.warnings.empty());
    // Only a file not taken at all is told to the user; a key left out is only logged.
    const bool not_taken = !c.warnings.empty() && c.warnings[0].rfind(whole, 0) == 0;
    EXPECT_EQ(read.notice.has_value(), not_taken);
    const std::vector<LogRecord> records = log.records();
    ASSERT_EQ(records.size(), c.warnings.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].level, LogLevel::Warn);
      EXPECT_EQ(records[i].target, "tasks_core::settings");
      // rfind(prefix, 0) == 0 is a starts-with test, since only the start of each message is
      // fixed.
      EXPECT_EQ(records[i].message.rfind(c.warnings[i], 0), 0u) << records[i].message;
    }
    // The file stays exactly as it was, and nothing else appears.
    EXPECT_EQ(read_file_text(path), c.file ? c.file : "<missing>");
    // Loading leaves neither a temporary file nor a copy: the folder holds just the settings file,
    // or nothing when there was none.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.file ? 1 : 0);
  }

  // A folder in place of the file gives the defaults too, and a word; it is not saved over either.
  TempFolder dir;
  fs::create_directories(dir / "settings.json");
  LogCapture log;
  const SettingsRead read = load_settings_file(dir / "settings.json");
  EXPECT_EQ(read.settings, defaults);
  EXPECT_TRUE(read.keep_original);
  EXPECT_TRUE(read.notice);
  EXPECT_EQ(log.records().size(), 1u);
}

TEST(Settings, TheOriginalIsKeptBesideUnderANameOfItsOwn) {
  TempFolder dir;
  const fs::path path = dir / "settings.json";
  // With no file there is nothing to keep: the call succeeds and gives nullopt instead of a path.
  EXPECT_EQ(keep_settings_original(path).value(), std::nullopt) << "no file, nothing to keep";
  // Pins the clock so that the copy's name, which holds the UTC time down to the second, can be
  // checked exactly.
  ScopedClock clock(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{8});
  write_file_text(path, "{\"reminders\":\"no\"}");
  const auto first = keep_settings_original(path);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(**first, dir / "settings.20250301T080000Z.original.json");
  write_file_text(path, "{\"x\":1}");
  const auto second = keep_settings_original(path);
  ASSERT_TRUE(second.ok());
  // A second copy taken within the same second gets "-2" after the time instead of overwriting the
  // first copy.
  EXPECT_EQ(**second, dir / "settings.20250301T080000Z-2.original.json");
  // A save replaces the file; the copies keep what it held.
  save_settings(path, Settings{});
  EXPECT_EQ(read_file_text(**first), "{\"reminders\":\"no\"}");
  EXPECT_EQ(read_file_text(**second), "{\"x\":1}");
  EXPECT_EQ(read_file_text(path), kDefaultsText);
}

// What is no regular file at the name is kept aside itself, never followed or read: a link keeps
// pointing where it did, a FIFO stays a FIFO; the save then writes a file of its own.
TEST(Settings, ALinkOrAFifoInPlaceOfTheFileIsKeptAsItIs) {
  TempFolder dir;
  write_file_text(dir / "elsewhere.json", "{\"reminders\":false}");
  // Each shape would go wrong if it were read as a file: the link would show another file's
  // content, /dev/zero would give zero bytes without end, and opening a FIFO for reading blocks
  // until a writer appears.
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> shapes = {
      {"a link", [&](const fs::path& p) { fs::create_symlink(dir / "elsewhere.json", p); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const auto& [name, make] : shapes) {
    SCOPED_TRACE(name);
    const fs::path path = dir / "settings.json";
    fs::remove(path);
    make(path);
    // symlink_status looks at the link itself and not its target, so the kept copy can be shown to
    // have the same type as what stood at the name.
    const fs::file_status before = fs::symlink_status(path);
    const SettingsRead read = load_settings_file(path);
    EXPECT_EQ(read.settings, Settings{});
    EXPECT_TRUE(read.keep_original);
    const auto kept = keep_settings_original(path);
    ASSERT_TRUE(kept.ok());
    ASSERT_TRUE(*kept);
    EXPECT_EQ(fs::symlink_status(**kept).type(), before.type());
    // Keeping moves the entry away rather than copying it, so nothing is left at the settings
    // name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    save_settings(path, Settings{});
    EXPECT_EQ(read_file_text(path), kDefaultsText);
    // The target of the link is unchanged, so the save replaced the link with a new file instead
    // of writing through it.
    EXPECT_EQ(read_file_text(dir / "elsewhere.json"), "{\"reminders\":false}");
    // Removing the kept entry lets the next shape start from the same empty state.
    fs::remove(**kept);
  }
}

// The unknown "extra" key is read past on loading and does not come back on the next save.
TEST(Settings, SavedRecordsReadBackAndUnknownKeysAreDropped) {
  TempFolder dir;
  const fs::path path = dir / "settings.json";
  write_file_text(path, "{\"extra\":1,\"defaultReminder\":-900}");
  Settings loaded = load_settings(path);
  EXPECT_EQ(loaded.default_reminder, -900);
  save_settings(path, loaded);
  EXPECT_EQ(read_file_text(path).find("extra"), std::string::npos);
  EXPECT_NE(read_file_text(path).find("\"defaultReminder\": -900,"), std::string::npos);

  for (const Settings& s :
       {Settings{}, first_record(), second_record(), Settings{true, false, std::nullopt, "", false}}) {
    save_settings(path, s);
    EXPECT_EQ(load_settings(path), s);
  }
}

TEST(Settings, AFailedSaveIsLoggedAndLeavesNoFile) {
  TempFolder dir;
  // A regular file stands where the parent folder is needed, so the save cannot create its folder
  // or its file.
  write_file_text(dir / "blocker", "a file where the folder should be");
  LogCapture log;
  // The call returns normally; the failure shows up only as the one Error record checked below.
  save_settings(dir / "blocker" / "settings.json", Settings{});
  const std::vector<LogRecord> records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, LogLevel::Error);
  EXPECT_EQ(records[0].target, "tasks_core::settings");
  EXPECT_EQ(records[0].message.rfind("saving settings failed: Could not save local data: ", 0), 0u)
      << records[0].message;
}

TEST(Settings, ConcurrentSavesLeaveOneWholeRecord) {
  TempFolder dir;
  const fs::path path = dir / "settings.json";
  std::vector<std::thread> threads;
  // Six threads save fifteen times each; (t + i) % 2 makes neighbouring threads start on different
  // records, so saves of both kinds overlap.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) save_settings(path, (t + i) % 2 ? first_record() : second_record());
    });
  }
  for (auto& t : threads) t.join();
  Result<Settings> read = settings_from_json(read_file_text(path));
  ASSERT_TRUE(read.ok());
  // The final file must parse and equal one whole record; a mix of the two writes would fail one
  // of these checks.
  EXPECT_TRUE(*read == first_record() || *read == second_record());
}

// A process killed at any point of a save leaves either the old or the new file, never a torn one.
TEST(Settings, AProcessKilledWhileSavingLeavesAReadableFile) {
  TempFolder dir;
  const fs::path path = dir / "settings.json";
  save_settings(path, first_record());

  // A fixed seed repeats the same pauses on every run, so a failing round can be run again with
  // the same timings.
  std::mt19937 random(20240501);
  // The pause after the start signal ranges from 0 to 4000 microseconds, so the kill lands at
  // different points of the save loop from round to round.
  std::uniform_int_distribution<int> pause_micros(0, 4000);
  const std::string variable = std::string(kSaveLoopVariable) + "=" + path.string();
  for (int round = 0; round < 25; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into the pipe, and the child closes its copy of the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<std::string> env_texts;
    for (char** e = environ; *e; ++e) env_texts.emplace_back(*e);
    env_texts.push_back(variable);
    std::vector<char*> envp;
    for (std::string& e : env_texts) envp.push_back(e.data());
    envp.push_back(nullptr);
    // /proc/self/exe starts this same binary again; the filter matches no test, so the child does
    // nothing but the save loop started by its static initializer.
    char program[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=NoSuchTest";
    char* argv[] = {program, filter, nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    ASSERT_EQ(spawned, 0);

    char started = 0;
    // Blocks until the child has finished its first save and written the byte.
    const bool running = ::read(pipe_fds[0], &started, 1) == 1;
    ::close(pipe_fds[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(pause_micros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(running) << "the child never started saving";
    // The child must have died by SIGKILL, so it was cut off part way through the loop and did not
    // exit on its own.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // Whatever moment the kill hit, the file on disk must parse and equal one of the two whole
    // records.
    Result<Settings> read = settings_from_json(read_file_text(path));
    ASSERT_TRUE(read.ok()) << "round " << round << ": " << core_error_message(read.error());
    EXPECT_TRUE(*read == first_record() || *read == second_record()) << "round " << round;
  }
}

}  // namespace
