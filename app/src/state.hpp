// The application state shared by every command and background task, the delays they use, and the application handle that reaches them.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "credentials/credential_store.hpp"
#include "event_sink.hpp"
#include "guarded.hpp"
#include "reminders/due_reminders.hpp"
#include "runtime.hpp"
#include "settings/settings.hpp"
#include "store/cache_copy.hpp"
#include "store/cache_file.hpp"
#include "store/store.hpp"
#include "sync/member_listing.hpp"
#include "sync/paced_download.hpp"
#include "sync/push_memory.hpp"
#include "sync/sync_status.hpp"
#include "watch_flag.hpp"

namespace quorvel {

// The signed-in account's client and calendar-home URL (session/connection.hpp).
struct Connection;

// The files of the application data folder besides the cache file (tasks_core::kCacheFileName).
inline constexpr std::string_view kSettingsFileName = "settings.json";
inline constexpr std::string_view kReminderStateFileName = "reminders.json";
inline constexpr std::string_view kCredentialsFileName = "credentials.json";
inline constexpr std::string_view kDevSecretsFileName = "dev-secrets.json";

using SteadyClock = std::chrono::steady_clock;

// Every delay of the background work, and the monotonic clock, so that tests can shorten them.
struct Timings {
  // From the first local change of a burst to its push.
  SteadyClock::duration push_delay = std::chrono::milliseconds(300);
  // From the first store change of a burst to its cache write.
  SteadyClock::duration save_delay = std::chrono::milliseconds(250);
  // How long a synchronisation run waits for the stored password to be loaded.
  SteadyClock::duration credential_wait = std::chrono::seconds(120);
  // Least time between two password reloads made by synchronisation runs.
  SteadyClock::duration credential_retry_interval = std::chrono::seconds(300);
  // From the start of the reminder scheduler (after the start-up environment line) to its start-up
  // chores and first pass.
  SteadyClock::duration reminder_start_delay = std::chrono::seconds(3);
  // From the end of one reminder pass to the start of the next.
  SteadyClock::duration reminder_pass_interval = std::chrono::seconds(10);
  // How many multigets a synchronisation run keeps at the server at once, and its pauses when the
  // server says it is busy.
  tasks_core::MultigetPacing multiget_pacing;
  // The monotonic clock; steady_clock::now when empty.
  std::function<SteadyClock::time_point()> monotonic_clock;

  SteadyClock::time_point monotonic_now() const { return monotonic_clock ? monotonic_clock() : SteadyClock::now(); }
};

// Writes one file of the data folder in a single step; the debounced cache save goes through it.
using FileWriter = std::function<tasks_core::Status(const std::filesystem::path&, std::string_view)>;

// What the setup step gives the state besides the store and the settings.
struct StartValues {
  // Read from reminders.json.
  tasks_core::AlarmState reminder_state{};
  // What the user must be told about the data files besides the cache file's notice (reminders.json
  // did not read and was kept aside, settings.json was not taken at all), in order.
  std::vector<std::string> data_notices{};
  // Started with "--hidden" or "--quick-add": the main window does not show by itself.
  bool start_hidden = false;
  // The tray icon was built and a desktop shows it (a StatusNotifier host is registered).
  bool tray_available = false;
  // settings.json held something that was not taken: it is kept beside before the first save.
  bool keep_settings_original = false;
};

// The one state of the process, built once at start-up and shared until the end.
//
// Lock order: `sync_lock` or `save_lock` first, then `store`; `store` before `reminder_state`;
// `settings_file_lock` before `settings`.
// `sync_lock` is the one lock held across network waits (a run's or a push's requests). It is
// taken only by work on the runtime's network threads (and by the start's password thread), never
// on a worker or the main thread, so a command that needs no server never waits behind a request.
// `save_lock`, `settings_file_lock` and `reminder_state` are held across a disk write (the last
// for reminders.json, with `store` let go first), never a network wait; every other mutex is held
// for work in memory only. `sync_status` is never held together with `store`;
// `settings` and `shortcut_error` are held only to copy or replace their value, with no other lock
// taken meanwhile.
struct AppState {
  AppState(std::filesystem::path data_dir, tasks_core::Store store, tasks_core::Settings settings,
           SteadyClock::time_point started, StartValues start = {});
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The application data folder; the data files lie in it. Reading them does not create it.
  const std::filesystem::path data_dir;
  const std::filesystem::path settings_path;        // data_dir / "settings.json"
  const std::filesystem::path reminder_state_path;  // data_dir / "reminders.json"

  // Which reminders were shown and which are snoozed.
  Guarded<tasks_core::AlarmState> reminder_state;

  // The one store. Every store operation runs while it is held.
  Guarded<tasks_core::Store> store;
  // The `to` of the last "changes" event, the `from` of the next; 0 before the first (whose changes
  // then start at the store's floor). Read and written only while `store` is held.
  std::uint64_t changes_emitted_to = 0;

  // True once the stored password has been loaded (or there is none to load); never reset.
  WatchFlag credentials_ready;

  // The connection of the signed-in account; none at start. Readers copy the handle and release
  // the lock at once (current_connection); it is replaced only through store_client and
  // install_connection_if_current (session/connection.hpp).
  mutable std::shared_mutex client_lock;
  std::shared_ptr<const Connection> client;

  // Guard no data: one holder at a time, taken before `store`. `sync_lock` serialises every
  // synchronisation run, push, list command, sign-out and sign-in's account swap; `save_lock`
  // every cache save.
  std::mutex sync_lock;
  std::mutex save_lock;
  // Sign-outs waiting for `sync_lock`: while there is one, a run's downloads send nothing more.
  std::atomic<int> sign_outs_waiting{0};

  // What the cache file keeps, carried from one save to the next; reached only while `save_lock`
  // is held.
  tasks_core::CacheCopy cache_copy;

  // Carried from one push to the next; reached only while `sync_lock` is held.
  tasks_core::PushMemory push_memory;
  // Objects of task lists known to hold no task; reached only while `sync_lock` is held.
  tasks_core::ForeignObjects foreign_objects;

  // The held synchronisation status, replaced whole by set_sync_status.
  Guarded<SyncStatus> sync_status;
  // Held by set_sync_status from before it counts the store until its event is out, so that the
  // events go out in the order the records were made. Taken before `store`.
  std::mutex sync_status_order;

  // The user's settings; readers take a copy with current_settings.
  Guarded<tasks_core::Settings> settings;
  // Held by every writer of settings.json from copying the settings until the file is written
  // (save_settings_file). Taken before `settings`.
  std::mutex settings_file_lock;
  // settings.json is still the file read at start, which held something that was not taken: the
  // first save keeps it beside before replacing it. Guarded by `settings_file_lock`.
  bool keep_settings_original = false;

  // What the main window must tell the user about the data files at start (the cache file did not
  // read and was moved aside, or is kept from saves; reminders.json did not read and was moved
  // aside; settings.json was not taken), one text of all of them, until its page is ready to show it.
  Guarded<std::optional<std::string>> data_notice;

  // The user's sentence of the last failed quick-add shortcut registration; none after a
  // successful one.
  Guarded<std::optional<std::string>> shortcut_error;

  // When a synchronisation run last reloaded the password; the start instant at first.
  Guarded<std::optional<SteadyClock::time_point>> last_credential_retry;

  const bool start_hidden;
  // The tray icon was built and a desktop shows it now; follows the desktop's StatusNotifier host
  // as it comes and goes (on_tray_shown_changed).
  std::atomic<bool> tray_available;

  // A push, and a cache save, is waiting to run.
  std::atomic<bool> push_scheduled{false};
  std::atomic<bool> save_scheduled{false};

  // The quick-add box must be shown as soon as its page is ready; its page has reported ready;
  // its window is being built.
  std::atomic<bool> quick_add_pending{false};
  std::atomic<bool> quick_add_ready{false};
  std::atomic<bool> quick_add_creating{false};
  // The main window's page has reported ready once: a page loaded again (after its web process
  // ended) does not show the window again.
  std::atomic<bool> main_ready{false};
};

// A copy of the settings, taken under their mutex and held for nothing else.
tasks_core::Settings current_settings(AppState& state);

// The state as the start-up builds it from the opened store and the loaded settings: status
// "signed-out" without an account, else "idle", with the store's last synchronisation time and
// pending count; `credentials_ready` set unless the store holds an account; the last password
// reload at `started`.
std::shared_ptr<AppState> make_app_state(std::filesystem::path data_dir, tasks_core::Store store,
                                         tasks_core::Settings settings, SteadyClock::time_point started,
                                         StartValues start = {});

// The state as the start-up builds it from the data folder: the store from its cache file
// (open_store) and the settings from settings.json (defaults when missing or unreadable), then as
// make_app_state. Creates nothing on the disk.
std::shared_ptr<AppState> load_app_state(const std::filesystem::path& data_dir, SteadyClock::time_point started);

// A counted reference to the current connection, or none; the lock is released on return.
std::shared_ptr<const Connection> current_connection(const AppState& state);

// What an App is built with besides the state.
struct AppOptions {
  Timings timings;
  FileWriter write_file;  // write_atomic when empty
};

// The application handle: the one state, the runtime, the event emission and the keyring. Cheap
// to copy into tasks and threads. The runtime is not owned: whoever builds the handle keeps the
// runtime alive until it has been shut down.
class App {
 public:
  // Every part is required; a missing one is a programming fault that stops the program.
  App(std::shared_ptr<AppState> state, Runtime& runtime, std::shared_ptr<EventSink> events,
      std::shared_ptr<tasks_core::CredentialStore> credentials, AppOptions options = {});

  AppState& state() const { return *state_; }
  const std::shared_ptr<AppState>& shared_state() const { return state_; }
  Runtime& runtime() const { return *services_->runtime; }
  tasks_core::CredentialStore& credentials() const { return *services_->credentials; }
  const Timings& timings() const { return services_->timings; }

  // Sends an event to every window. An invalid name, a payload that cannot be sent or a failing
  // sink gives an error value; no exception leaves.
  tasks_core::Status emit(std::string_view name, const nlohmann::ordered_json& payload) const;
  // The same to the target's windows only.
  tasks_core::Status emit_to(EventTarget target, std::string_view name, const nlohmann::ordered_json& payload) const;
  // The same with a payload already written as JSON text (see EventSink::emit_json).
  tasks_core::Status emit_json(std::string_view name, std::string_view payload_json) const;

  // Writes a data file in one step (write_atomic unless the handle was built with another writer).
  tasks_core::Status write_file(const std::filesystem::path& path, std::string_view bytes) const;

 private:
  struct Services {
    Runtime* runtime;
    std::shared_ptr<EventSink> events;
    std::shared_ptr<tasks_core::CredentialStore> credentials;
    Timings timings;
    FileWriter write_file;
  };

  std::shared_ptr<AppState> state_;
  std::shared_ptr<const Services> services_;
};

}  // namespace quorvel
