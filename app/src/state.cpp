/*
 * Builds the shared AppState from the opened store, the settings and the start values. It then
 * wraps that state in App with the runtime, event sink, credential store and timings.
 * load_app_state reads the cache file and settings.json and hands them to make_app_state. App
 * checks its parts once at construction and afterwards turns every emission failure, thrown
 * exceptions included, into a Status.
 */
#include "state.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "store/data_file.hpp"

namespace quorvel {

namespace {

// A handle without its parts cannot run, so the reason goes to stderr and the process aborts.
[[noreturn]] void missing_part(const char* what) {
  std::fprintf(stderr, "quorvel: the application handle was built without %s\n", what);
  std::abort();
}

// The notices about the data files as the page shows them: one text, the cache file's first.
std::optional<std::string> joined_notice(std::optional<std::string> first, const std::vector<std::string>& more) {
  // Joins with single spaces, the cache notice first: "A" with ["B", "C"] gives "A B C", none with
  // ["B"] gives "B", and none with nothing stays none.
  for (const std::string& notice : more) {
    first = first ? *first + " " + notice : notice;
  }
  return first;
}

}  // namespace

AppState::AppState(std::filesystem::path dir, tasks_core::Store opened, tasks_core::Settings loaded,
                   SteadyClock::time_point started, StartValues start)
    : data_dir(std::move(dir)),
      settings_path(data_dir / kSettingsFileName),
      reminder_state_path(data_dir / kReminderStateFileName),
      reminder_state(std::in_place, std::move(start.reminder_state)),
      credentials_ready(!opened.account.has_value()),
      sync_status(std::in_place, initial_sync_status(opened)),
      settings(std::in_place, std::move(loaded)),
      keep_settings_original(start.keep_settings_original),
      data_notice(std::in_place, joined_notice(std::exchange(opened.open_notice, std::nullopt), start.data_notices)),
      last_credential_retry(std::in_place, started),
      start_hidden(start.start_hidden),
      tray_available(start.tray_available) {
  *store.lock() = std::move(opened);
}

std::shared_ptr<AppState> make_app_state(std::filesystem::path data_dir, tasks_core::Store store,
                                         tasks_core::Settings settings, SteadyClock::time_point started,
                                         StartValues start) {
  return std::make_shared<AppState>(std::move(data_dir), std::move(store), std::move(settings), started,
                                    std::move(start));
}

tasks_core::Settings current_settings(AppState& state) { return state.settings.copy(); }

std::shared_ptr<AppState> load_app_state(const std::filesystem::path& data_dir, SteadyClock::time_point started) {
  tasks_core::Store store = tasks_core::open_store(data_dir / tasks_core::kCacheFileName);
  tasks_core::SettingsRead settings = tasks_core::load_settings_file(data_dir / kSettingsFileName);
  StartValues start;
  start.keep_settings_original = settings.keep_original;
  if (settings.notice) start.data_notices.push_back(std::move(*settings.notice));
  return make_app_state(data_dir, std::move(store), std::move(settings.settings), started, std::move(start));
}

std::shared_ptr<const Connection> current_connection(const AppState& state) {
  // Many readers can hold the shared lock at once, and the returned pointer keeps the connection
  // alive after a later replacement.
  std::shared_lock read(state.client_lock);
  return state.client;
}

App::App(std::shared_ptr<AppState> state, Runtime& runtime, std::shared_ptr<EventSink> events,
         std::shared_ptr<tasks_core::CredentialStore> credentials, AppOptions options)
    : state_(std::move(state)) {
  if (!state_) missing_part("the application state");
  if (!events) missing_part("an event sink");
  if (!credentials) missing_part("a credential store");
  services_ = std::make_shared<const Services>(Services{&runtime, std::move(events), std::move(credentials),
                                                        std::move(options.timings), std::move(options.write_file)});
}

tasks_core::Status App::emit(std::string_view name, const nlohmann::ordered_json& payload) const {
  return emit_to(EventTarget::All, name, payload);
}

tasks_core::Status App::emit_to(EventTarget target, std::string_view name,
                                const nlohmann::ordered_json& payload) const {
  // Anything the sink throws becomes an internal error value, so callers only ever get a Status.
  try {
    return services_->events->emit_to(target, std::string(name), payload);
  } catch (const std::exception& e) {
    return tasks_core::CoreError::internal(e.what());
  } catch (...) {
    return tasks_core::CoreError::internal("the event could not be sent");
  }
}

tasks_core::Status App::emit_json(std::string_view name, std::string_view payload_json) const {
  try {
    return services_->events->emit_json(std::string(name), payload_json);
  } catch (const std::exception& e) {
    return tasks_core::CoreError::internal(e.what());
  } catch (...) {
    return tasks_core::CoreError::internal("the event could not be sent");
  }
}

tasks_core::Status App::write_file(const std::filesystem::path& path, std::string_view bytes) const {
  // A writer given in AppOptions takes the place of write_atomic for every data file written
  // through the handle.
  if (services_->write_file) return services_->write_file(path, bytes);
  return tasks_core::write_atomic(path, bytes);
}

}  // namespace quorvel
