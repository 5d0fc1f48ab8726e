// The "connect" command around the sign-in: the first synchronisation and the answer.
#include "session/sign_in.hpp"

#include <utility>

#include "state.hpp"
#include "sync/sync_run.hpp"

namespace quorvel {

using tasks_core::Result;

Result<std::string> connect(const App& app, AppState& state, const ConnectArgs& args) {
  const std::uint64_t from = store_revision(state);
  auto plan = plan_sign_in(args);
  if (!plan.ok()) return std::move(plan).error();
  if (auto committed = commit_sign_in(app, std::move(plan).value()); !committed.ok()) {
    return std::move(committed).error();
  }

  // Signed in from here on: a failed first synchronisation is part of the answer.
  return sync_answer_json(state, from, run_sync(app));
}

Result<std::string> connect_command(const App& app, std::string_view arguments_text) {
  auto args = read_connect_call(true, arguments_text);
  if (!args.ok()) return std::move(args).error();
  return connect(app, app.state(), *args);
}

}  // namespace quorvel
