#include "sync/push.hpp"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "session/connection.hpp"
#include "state.hpp"
#include "store/changes.hpp"
#include "sync/cache_save.hpp"
#include "sync/push_changes.hpp"
#include "text/text.hpp"

namespace quorvel {

void local_change(const App& app) {
  schedule_save(app);
  if (!app.state().push_scheduled.exchange(true)) {
    app.runtime().spawn_network_after(app.timings().push_delay, [app] { push_task(app); });
  }
  refresh_sync_status(app);
}

void emit_changes(const App& app) {
  try {
    // Written from the store under its lock, then handed on as text.
    std::string text;
    {
      AppState& state = app.state();
      auto store = state.store.lock();
      text = tasks_core::changes_json_of_store(*store, state.changes_emitted_to);
      state.changes_emitted_to = store->revision;
    }
    (void)app.emit_json(kChangesEvent, text);
  } catch (...) {
    // Changes that cannot be sent are dropped; a page that missed them sees the gap at the next
    // event and reads the whole snapshot.
  }
}

void emit_notices(const App& app, const std::vector<std::string>& notices) {
  if (notices.empty()) return;
  // Titles come from the server's text: never let a stray byte keep the notices from the user.
  nlohmann::ordered_json payload = nlohmann::ordered_json::array();
  for (const std::string& notice : notices) payload.push_back(tasks_core::lossy_utf8(notice));
  (void)app.emit(kNoticesEvent, payload);
}

void push_task(const App& app) {
  AppState& state = app.state();
  // Every change from now on schedules a push of its own.
  state.push_scheduled.store(false);

  std::shared_ptr<const Connection> connection = current_connection(state);
  if (!connection) return;  // the changes wait for the next push or run

  std::lock_guard sync(state.sync_lock);
  // A sign-out or a sign-in may have dropped or replaced the connection meanwhile: the store's
  // changes go only over the connection held now.
  connection = current_connection(state);
  if (!connection) return;
  std::vector<std::string> notices;
  const tasks_core::Status outcome =
      push_changes(state.store, *connection->client, connection->home, notices, state.push_memory);
  if (!outcome.ok()) {
    tasks_core::log_info(tasks_core::log_target::app, "push failed: {}",
                         tasks_core::core_error_message(outcome.error()));
  }
  set_sync_status(app, status_for_outcome(outcome));
  emit_notices(app, notices);
  emit_changes(app);
  schedule_save(app);
}

}  // namespace quorvel
