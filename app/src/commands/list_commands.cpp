#include "commands/list_commands.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "base/clock.hpp"
#include "dav/collection_requests.hpp"
#include "session/connection.hpp"
#include "store/changes.hpp"
#include "store/server_ops.hpp"
#include "sync/cache_save.hpp"
#include "sync/push.hpp"
#include "text/text.hpp"

namespace quorvel::commands {

namespace {

using tasks_core::CoreError;

// The answer's error for a failed request or a refused answer: its text is what the user reads.
CoreError list_error(const CoreError& error) {
  if (error.is(CoreError::Kind::Network)) return CoreError::internal(list_error_message(error));
  return error;
}

// Refuses a name too long to show or one holding control characters (NUL among them).
tasks_core::Status check_list_name(std::string_view name) {
  if (name.size() > kMaxListNameCharacters && tasks_core::utf8_length(name) > kMaxListNameCharacters) {
    return CoreError::invalid(std::string(kLongListNameMessage));
  }
  if (tasks_core::has_control_chars(name)) return CoreError::invalid(std::string(kListNameControlMessage));
  return {};
}

std::optional<std::string> trimmed_name(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  std::string text(tasks_core::trim(*name));
  if (text.empty()) return std::nullopt;
  return text;
}

// The calendar home as a base for relative references: a home written without its closing "/"
// would otherwise put "x/" beside the home rather than in it.
tasks_core::Url home_base(const Connection& connection) {
  tasks_core::Url home = connection.home;
  const std::string path = home.path();
  if (!home.has_opaque_path() && (path.empty() || path.back() != '/')) home.set_path(path + "/");
  return home;
}

// The connection, or "You are not signed in".
tasks_core::Result<std::shared_ptr<const Connection>> signed_in(const App& app) {
  auto connection = current_connection(app.state());
  if (!connection) return CoreError::internal(std::string(kListsNotSignedInMessage));
  return connection;
}

// Refuses an id that is not the id of a list of the store: the page's id is resolved against the
// calendar home, so anything else ("", ".", "../", an event calendar's path) would reach a
// collection that is not one of the user's task lists. The caller holds the synchronisation lock,
// under which the lists do not change.
tasks_core::Status known_list(const App& app, const std::string& id) {
  auto store = app.state().store.lock();
  const bool known = std::any_of(store->lists.begin(), store->lists.end(),
                                 [&](const tasks_core::TaskList& list) { return list.id == id; });
  if (!known) return CoreError::not_found(std::string(kListGoneMessage));
  return {};
}

// After the store changed: "changes" to every window, the cache save, then the answer's changes
// since `from` (the revision before the change), written under the store's mutex, the
// synchronisation lock released while that mutex is held.
tasks_core::ChangesText announce_and_answer(const App& app, std::unique_lock<std::mutex>& sync, std::uint64_t from) {
  emit_changes(app);
  schedule_save(app);
  tasks_core::ChangesText changes;
  {
    auto store = app.state().store.lock();
    changes.text = tasks_core::changes_json_of_store(*store, from);
    sync.unlock();
  }
  return changes;
}

}  // namespace

std::string list_error_message(const CoreError& error) {
  if (error.is(CoreError::Kind::Network)) return std::string(kListsOfflineMessage);
  return tasks_core::core_error_message(error);
}

Answer<tasks_core::ChangesText> create_list(const CommandContext& context, const std::string& name,
                                            const std::optional<std::string>& color) {
  const App& app = context.app;
  const std::string list_name(tasks_core::trim(name));
  if (list_name.empty()) return CoreError::invalid(std::string(kBlankListNameMessage));
  if (auto checked = check_list_name(list_name); !checked.ok()) return std::move(checked).error();
  auto connection = signed_in(app);
  if (!connection.ok()) return std::move(connection).error();

  std::unique_lock sync(app.state().sync_lock);
  const std::string uuid = tasks_core::uuid_v4(false);
  if (uuid.empty()) return CoreError::internal("Could not create a random list name");
  auto url = home_base(**connection).resolve(uuid + "/");
  if (!url.ok()) return CoreError::unexpected(url.error().text);

  if (auto made = tasks_core::make_calendar(*(*connection)->client, *url, list_name, color); !made.ok()) {
    return list_error(made.error());
  }

  std::uint64_t from = 0;
  {
    auto store = app.state().store.lock();
    from = store->revision;
    tasks_core::add_list(*store, url->path(), list_name, color);
  }
  return announce_and_answer(app, sync, from);
}

Answer<tasks_core::ChangesText> update_list(const CommandContext& context, const std::string& id,
                                            const std::optional<std::string>& name,
                                            const std::optional<std::string>& color) {
  const App& app = context.app;
  const std::optional<std::string> new_name = trimmed_name(name);
  if (new_name) {
    if (auto checked = check_list_name(*new_name); !checked.ok()) return std::move(checked).error();
  }
  auto connection = signed_in(app);
  if (!connection.ok()) return std::move(connection).error();

  std::unique_lock sync(app.state().sync_lock);
  if (auto known = known_list(app, id); !known.ok()) return std::move(known).error();
  auto url = home_base(**connection).resolve(id);
  if (!url.ok()) return std::move(url).error();

  auto refused = tasks_core::patch_calendar(*(*connection)->client, *url, new_name, color);
  if (!refused.ok()) return list_error(refused.error());
  if (*refused) return list_error(CoreError::http(**refused, std::string(kListRefusedMessage)));

  std::uint64_t from = 0;
  {
    auto store = app.state().store.lock();
    from = store->revision;
    tasks_core::edit_list(*store, id, new_name, color);
  }
  return announce_and_answer(app, sync, from);
}

Answer<tasks_core::ChangesText> delete_list(const CommandContext& context, const std::string& id) {
  const App& app = context.app;
  auto connection = signed_in(app);
  if (!connection.ok()) return std::move(connection).error();

  std::unique_lock sync(app.state().sync_lock);
  if (auto known = known_list(app, id); !known.ok()) return std::move(known).error();
  auto url = home_base(**connection).resolve(id);
  if (!url.ok()) return std::move(url).error();

  if (auto deleted = tasks_core::delete_calendar(*(*connection)->client, *url); !deleted.ok()) {
    return list_error(deleted.error());
  }

  std::uint64_t from = 0;
  {
    auto store = app.state().store.lock();
    from = store->revision;
    tasks_core::drop_list(*store, id);
  }
  return announce_and_answer(app, sync, from);
}

}  // namespace quorvel::commands
