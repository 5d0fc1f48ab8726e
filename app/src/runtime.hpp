// The asynchronous runtime: a worker pool for commands and background tasks, a pool for work that
// waits for a server, a pool for blocking work, and delayed tasks on steady timers.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace quorvel {

class Runtime {
 public:
  // Work that may wait for a server (or for `sync_lock`, whose holder may) runs on threads of its
  // own, so that it never keeps the workers from the commands that need none.
  Runtime(std::size_t workers, std::size_t blocking_threads, std::size_t network_threads = 2);
  ~Runtime();  // waits for running tasks; queued ones are dropped
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts `task` on a worker; nobody waits for it. An exception escaping the task is logged.
  void spawn(std::function<void()> task);
  // Starts `task` on a worker once `delay` has passed.
  void spawn_after(std::chrono::steady_clock::duration delay, std::function<void()> task);
  // The same on the network threads.
  void spawn_network(std::function<void()> task);
  void spawn_network_after(std::chrono::steady_clock::duration delay, std::function<void()> task);
  // Runs `task` on the blocking pool and gives its future; an exception ends up in the future.
  template <class F>
  auto run_blocking(F&& task) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto packaged = std::make_shared<std::packaged_task<R()>>(std::forward<F>(task));
    auto result = packaged->get_future();
    asio::post(blocking_, [packaged] { (*packaged)(); });
    return result;
  }

  // Stops taking work and waits for the threads to end.
  void shutdown();
  // Stops taking work and waits for the threads to end, at most `limit`; false when some task was
  // still running then. After false the threads are left to the end of the process, which must
  // come without destroying the runtime.
  bool shutdown_within(std::chrono::steady_clock::duration limit);

 private:
  asio::thread_pool workers_;
  asio::thread_pool network_;
  asio::thread_pool blocking_;
};

}  // namespace quorvel
