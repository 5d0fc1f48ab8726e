/*
 * Runs background work on three asio thread pools: workers, network and blocking. Each task runs
 * through run_guarded, so an exception is logged instead of reaching a pool thread. A delayed task
 * waits on a timer in its pool. Shutdown stops and joins every pool, and it is also run by the
 * destructor.
 */
#include "runtime.hpp"

#include <exception>
#include <future>
#include <system_error>
#include <thread>

#include <asio/steady_timer.hpp>

#include "base/log.hpp"

namespace quorvel {

namespace {
void run_guarded(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    tasks_core::log_error("quorvel_lib", "background task failed: {}", e.what());
  } catch (...) {
    tasks_core::log_error("quorvel_lib", "background task failed");
  }
}
void start_after(asio::thread_pool& pool, std::chrono::steady_clock::duration delay, std::function<void()> task) {
  // The handler holds the shared_ptr, so the timer lives until its wait ends even after
  // start_after returns.
  auto timer = std::make_shared<asio::steady_timer>(pool.get_executor(), delay);
  timer->async_wait([timer, task = std::move(task)](const std::error_code& ec) {
    // The task runs only when the wait ended without an error, so a wait that ends in error drops
    // the task.
    if (!ec) run_guarded(task);
  });
}

}  // namespace

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads, std::size_t network_threads)
    : workers_(workers), network_(network_threads), blocking_(blocking_threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(std::function<void()> task) {
  asio::post(workers_, [task = std::move(task)] { run_guarded(task); });
}

void Runtime::spawn_after(std::chrono::steady_clock::duration delay, std::function<void()> task) {
  start_after(workers_, delay, std::move(task));
}

void Runtime::spawn_network(std::function<void()> task) {
  asio::post(network_, [task = std::move(task)] { run_guarded(task); });
}

void Runtime::spawn_network_after(std::chrono::steady_clock::duration delay, std::function<void()> task) {
  start_after(network_, delay, std::move(task));
}

void Runtime::shutdown() {
  // Workers first: a running task may still be waiting for blocking work it handed off, which must
  // get to run before the blocking pool stops.
  workers_.stop();
  network_.stop();
  workers_.join();
  network_.join();
  blocking_.stop();
  blocking_.join();
}

bool Runtime::shutdown_within(std::chrono::steady_clock::duration limit) {
  // The promise is shared with the thread, so it still has a place to set its value after this
  // call has returned.
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> joined = ended->get_future();
  try {
    // The thread is detached. If the limit passes, shutdown goes on in the background and false is
    // answered.
    std::thread([this, ended] {
      shutdown();
      ended->set_value();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return joined.wait_for(limit) == std::future_status::ready;
}

}  // namespace quorvel
