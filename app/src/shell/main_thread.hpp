// Running work on the main thread: at once when the caller is there, else posted, with or without waiting for the answer.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/result.hpp"
#include "shell/shell_port.hpp"

namespace quorvel {

// The error of a main thread that cannot be reached any more.
tasks_core::CoreError main_thread_gone();

// Runs `task` at once when the caller is the main thread, else posts it. Fails, without running
// the task, once the loop has ended.
tasks_core::Status run_on_main(MainThread& main, std::function<void()> task);

// Runs `task` on the main thread and answers its result: at once when the caller is the main
// thread (waiting there for a posted task would never end), else posted and awaited. Fails at once
// when the loop has ended, and a waiting caller is released with an error when the loop ends
// before the task ran.
template <class F>
auto query_on_main(MainThread& main, F&& task) -> tasks_core::Result<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  static_assert(!std::is_void_v<R>, "query_on_main answers a value; use run_on_main for work without one");
  if (!main.is_open()) return main_thread_gone();
  if (main.is_main_thread()) return task();
  auto packaged = std::make_shared<std::packaged_task<R()>>(std::forward<F>(task));
  std::future<R> answer = packaged->get_future();
  // The posted closure owns the task: dropping it unrun breaks the promise and wakes the caller.
  if (auto posted = main.post([packaged] { (*packaged)(); }); !posted.ok()) return std::move(posted).error();
  packaged.reset();
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return main_thread_gone();
  } catch (const std::exception& e) {
    return tasks_core::CoreError::internal(e.what());
  }
}

}  // namespace quorvel
