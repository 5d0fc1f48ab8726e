// How the task commands change the store: under its mutex, then announced with local_change and
// the "changes" event before the command answers.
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
// anything it wants to answer (the revision, changes) it reads there too. After the mutex is
// released, when the change succeeded, and also when it failed after the store had already changed
// (its revision moved), local_change runs and the changes are emitted to every window: so every
// page holds the revision a command answers by the time the answer reaches it (the quick-add box
// has no page of the main window to answer to), and what a failed change did is saved, pushed and
// shown all the same. A refusal that changed nothing runs nothing.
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
  if (answer->ok() || changed) {
    local_change(app);
    emit_changes(app);
  }
  trace_hop("change announced");
  return std::move(*answer);
}

}  // namespace quorvel
