// How the task commands change the store: under its mutex, then announced with local_change.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "state.hpp"
#include "store/store.hpp"
#include "sync/push.hpp"
#include "trace/call_trace.hpp"

namespace quorvel {

// Runs `change` (a function of the store answering a Result) while the store's mutex is held;
// anything it wants to answer (the revision, a snapshot) it reads there too. After the mutex is
// released, local_change runs when the change succeeded, and also when it failed after the store
// had already changed (its revision moved): what was done is then saved, pushed and shown with
// the next snapshot all the same. A refusal that changed nothing runs nothing.
template <class F>
auto change_store(const App& app, F&& change) -> std::invoke_result_t<F&, tasks_core::Store&> {
  using Answer = std::invoke_result_t<F&, tasks_core::Store&>;
  std::optional<Answer> answer;
  bool changed = false;
  {
    auto store = app.state().store.lock();
    const auto before = store->revision;
    answer.emplace(change(*store));
    changed = store->revision != before;
  }
  trace_hop("store changed");
  if (answer->ok() || changed) local_change(app);
  trace_hop("change announced");
  return std::move(*answer);
}

}  // namespace quorvel
