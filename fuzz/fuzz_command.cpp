// Fuzzes the pages' commands: calls with any arguments go through the real dispatcher to a store with a few tasks.
//
// One input is up to eight calls, one a line: the command's name, a space, its JSON arguments ("{}"
// when the line has no space). Each input starts from the same store, settings, clock and UUIDs.
// Every call must be answered once: a success with JSON of the declared kind, or a clear error (not
// an escaped exception). A call that answers an error leaves the store as it was. After the calls the
// store still saves to a cache text that reads, every live object still reads as a task, and the
// page's snapshot is answered. Every event sent to the page carries JSON.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/clock.hpp"
#include "commands/call_arguments.hpp"
#include "commands/command_call.hpp"
#include "commands/connect_args.hpp"
#include "commands/dispatcher.hpp"
#include "credentials/memory_credential_store.hpp"
#include "fuzz_check.hpp"
#include "runtime.hpp"
#include "shell/fake_shell.hpp"
#include "shell/shell_app.hpp"
#include "state.hpp"
#include "store/cache_format.hpp"
#include "store/store.hpp"

using namespace quorvel;
using tasks_core::Entry;
using tasks_core::EntryState;
using tasks_core::Store;

namespace {

constexpr const char* kWork = "/dav.php/calendars/alice/work/";
constexpr const char* kHome = "/dav.php/calendars/alice/home/";
constexpr const char* kArchive = "/dav.php/calendars/alice/archive/";

std::string todo(const std::string& uid, const std::string& lines) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Fuzz//Fuzz//EN\r\nBEGIN:VTODO\r\nUID:" + uid + "\r\n" + lines +
         "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// Three lists (the last read-only) and tasks of every kind the commands treat apart: a parent and its
// child, a recurring task with a reminder, a completed one, one changed here, one deleted here, one in
// a conflict and one in the read-only list.
Store fresh_store(const std::filesystem::path& cache_path) {
  Store store;
  auto list = [](const char* id, const char* name, bool read_only) {
    tasks_core::TaskList made;
    made.id = id;
    made.name = name;
    made.read_only = read_only;
    return made;
  };
  store.lists = {list(kWork, "Work", false), list(kHome, "Home", false), list(kArchive, "Archive", true)};
  store.path = cache_path;
  auto add = [&](const char* folder, const std::string& uid, const std::string& lines, EntryState state) {
    const std::string href = std::string(folder) + uid + ".ics";
    const std::string key = tasks_core::task_key(href);
    store.entries[key] =
        Entry{href, folder, "\"e-" + uid + "\"", todo(uid, lines), state, state == EntryState::Synced ? 0u : 1u};
    tasks_core::reindex_entry(store, key);
    return key;
  };
  add(kWork, "a", "SUMMARY:Plan\r\nDUE:20250305T170000Z\r\nPRIORITY:1\r\nCATEGORIES:x,y\r\n", EntryState::Synced);
  add(kWork, "b", "SUMMARY:Step\r\nRELATED-TO:a\r\nX-APPLE-SORT-ORDER:5\r\n", EntryState::Modified);
  add(kHome, "r",
      "SUMMARY:Water\r\nDTSTART;VALUE=DATE:20250301\r\nDUE;VALUE=DATE:20250302\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n",
      EntryState::Synced);
  add(kHome, "c", "SUMMARY:Done\r\nSTATUS:COMPLETED\r\nCOMPLETED:20250228T100000Z\r\n", EntryState::Synced);
  add(kWork, "gone", "SUMMARY:Gone\r\n", EntryState::Deleted);
  add(kArchive, "old", "SUMMARY:Old\r\n", EntryState::Synced);
  const std::string conflicted = add(kWork, "k", "SUMMARY:Theirs\r\n", EntryState::Synced);
  store.conflicts[conflicted] = tasks_core::Conflict{std::string(kWork) + "k.ics",  kWork, "2025-03-01T08:00:00Z",
                                                     todo("k", "SUMMARY:Mine\r\n"), false, false};
  return store;
}

// What a failed call must not change: the stored records and the revision the page sees.
std::string store_state(AppState& state) {
  auto store = state.store.lock();
  return tasks_core::cache_text_of_store(*store) + "\nrevision " + std::to_string(store->revision) + "\nundo " +
         std::to_string(store->undo.size());
}

// Nothing the calls did may lose a task: the cache text reads back and every live object is a task.
void check_store_kept(AppState& state) {
  auto store = state.store.lock();
  FUZZ_CHECK(tasks_core::parse_cache_text(tasks_core::cache_text_of_store(*store)).ok(),
             "the store saves to a text that reads");
  for (const auto& [key, entry] : store->entries) {
    if (!tasks_core::is_live(entry)) continue;
    if (store->tasks.find(key) == nullptr)
      std::fprintf(stderr, "no task for %s:\n%s\n", key.c_str(), entry.ics.c_str());
    FUZZ_CHECK(store->tasks.find(key) != nullptr, "every live object reads as a task");
  }
}

// The JSON kind a command's declared answer has.
bool answer_has_declared_kind(std::string_view declared, const nlohmann::json& answer) {
  if (declared == "null") return answer.is_null();
  if (declared == "boolean") return answer.is_boolean();
  if (declared.ends_with("[]")) return answer.is_array();
  return answer.is_object();
}

struct Harness {
  Harness()
      : fake(test::FakeShell::make()),
        keyring(std::make_shared<tasks_core::MemoryCredentialStore>()),
        shell(fake->port(), runtime, keyring, options()) {
    char pattern[] = "/tmp/quorvel-fuzz-command.XXXXXX";
    const char* made = mkdtemp(pattern);
    FUZZ_CHECK(made != nullptr, "a scratch folder");
    home = made;
    data_dir = home / "data";
    fake->set_variable("XDG_DATA_HOME", data_dir.string());
    fake->set_variable("HOME", home.string());
    fake->add_window(std::string(kMainWindow));
    auto registered = shell.manage_state(
        make_app_state(data_dir, fresh_store(data_dir / tasks_core::kCacheFileName), {}, SteadyClock::now()));
    FUZZ_CHECK(registered.ok(), "the state registers");
  }

  // The debounced push and save never come due during a run: only the calls change the store.
  static AppOptions options() {
    AppOptions made;
    made.timings.push_delay = std::chrono::hours(24 * 365);
    made.timings.save_delay = std::chrono::hours(24 * 365);
    return made;
  }

  AppState& state() const { return shell.app()->state(); }

  void reset() {
    fake->clear_calls();
    fake->run_posted();
    {
      auto store = state().store.lock();
      *store = fresh_store(data_dir / tasks_core::kCacheFileName);
      state().changes_emitted_to = 0;
    }
    *state().settings.lock() = tasks_core::Settings{};
    next_random_byte = 0x5a;
  }

  CommandReply call(const std::string& name, const std::string& arguments) {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<CommandReply> reply;
    int answers = 0;
    CommandCall call{name, arguments, "main", Responder(name, [&](CommandReply answer) {
                       std::lock_guard lock(mutex);
                       ++answers;
                       reply = std::move(answer);
                       changed.notify_all();
                     })};
    FUZZ_CHECK(dispatch_command(shell, call), "a command of the table is taken");
    call = {};
    std::unique_lock lock(mutex);
    while (!reply) {
      lock.unlock();
      fake->run_posted();
      lock.lock();
      changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return reply.has_value(); });
    }
    FUZZ_CHECK(answers == 1, "a call is answered once");
    return *reply;
  }

  std::filesystem::path home;
  std::filesystem::path data_dir;
  std::shared_ptr<test::FakeShell> fake;
  Runtime runtime{2, 1};
  std::shared_ptr<tasks_core::MemoryCredentialStore> keyring;
  ShellApp shell;
  std::uint8_t next_random_byte = 0x5a;
};

Harness& harness() {
  static tasks_core::ScopedClock clock(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{8});
  static Harness* made = new Harness();  // kept to the end: the runtime's threads outlive the run
  static const int removes_scratch = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made->home, ignored);
  });
  (void)removes_scratch;
  static tasks_core::ScopedRandom random([](std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = made->next_random_byte;
    ++made->next_random_byte;
    return true;
  });
  return *made;
}

// Signing in contacts the server its arguments name, so "connect" runs only as far as the bridge's
// reading of its arguments: a refusal is a clear text that never carries the password.
void check_connect_arguments(const std::string& arguments) {
  const auto read = read_connect_call(true, arguments);
  if (read.ok()) return;
  const std::string text = tasks_core::core_error_message(read.error());
  FUZZ_CHECK(!text.empty(), "a refused sign-in says what is wrong");
  const nlohmann::json parsed = nlohmann::json::parse(arguments, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("args") || !parsed["args"].is_object()) return;
  const nlohmann::json& args = parsed["args"];
  if (!args.contains("password") || !args["password"].is_string()) return;
  const std::string password = args["password"].get<std::string>();
  // A password found elsewhere in the call (a key, another field) may be quoted from there.
  const std::size_t first = arguments.find(password);
  if (password.size() < 6 || first == std::string::npos || arguments.find(password, first + 1) != std::string::npos) {
    return;
  }
  FUZZ_CHECK(text.find(password) == std::string::npos, "a refused sign-in never shows the password");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = harness();
  h.reset();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int calls = 0; calls < 8 && !rest.empty(); ++calls) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

    const std::size_t space = line.find(' ');
    const std::string name(line.substr(0, space));
    const std::string arguments(space == std::string_view::npos ? std::string_view("{}") : line.substr(space + 1));
    const CommandRow* row = find_command(name);
    if (row == nullptr) continue;
    if (name == kConnectCommand) {
      check_connect_arguments(arguments);
      continue;
    }

    const std::string before = store_state(h.state());
    const CommandReply reply = h.call(name, arguments);
    if (reply.ok) {
      const nlohmann::json answer = nlohmann::json::parse(reply.body, nullptr, false);
      FUZZ_CHECK(!answer.is_discarded(), "a success answers JSON");
      FUZZ_CHECK(answer_has_declared_kind(row->answer, answer), "a success answers the declared kind");
      continue;
    }
    FUZZ_CHECK(!reply.body.empty(), "an error says what went wrong");
    FUZZ_CHECK(!reply.body.starts_with("Command " + name + " failed"), "no exception escapes a body");
    FUZZ_CHECK(reply.body != unanswered_message(name), "a body answers");
    if (store_state(h.state()) != before) {
      std::fprintf(stderr, "%s %s\n-> %s\n", name.c_str(), arguments.c_str(), reply.body.c_str());
    }
    FUZZ_CHECK(store_state(h.state()) == before, "a failed call leaves the store as it was");
  }
  check_store_kept(h.state());
  // Events went to the page as JSON ("event NAME -> TARGET PAYLOAD").
  for (const std::string& action : h.fake->actions()) {
    if (!action.starts_with("event ")) continue;
    const std::size_t arrow = action.find(" -> ");
    const std::size_t payload = arrow == std::string::npos ? arrow : action.find(' ', arrow + 4);
    FUZZ_CHECK(payload != std::string::npos, "an event has a payload");
    FUZZ_CHECK(nlohmann::json::accept(action.substr(payload + 1)), "an event's payload is JSON");
  }
  FUZZ_CHECK(h.call("get_snapshot", "{}").ok, "the snapshot is answered");
  return 0;
}
