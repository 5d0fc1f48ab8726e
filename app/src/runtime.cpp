#include "runtime.hpp"

#include <exception>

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
}  // namespace

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : workers_(workers), blocking_(blocking_threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(std::function<void()> task) {
  asio::post(workers_, [task = std::move(task)] { run_guarded(task); });
}

void Runtime::spawn_after(std::chrono::steady_clock::duration delay, std::function<void()> task) {
  auto timer = std::make_shared<asio::steady_timer>(workers_.get_executor(), delay);
  timer->async_wait([timer, task = std::move(task)](const std::error_code& ec) {
    if (!ec) run_guarded(task);
  });
}

void Runtime::shutdown() {
  // Workers first: a running task may still be waiting for blocking work it handed off, which must
  // get to run before the blocking pool stops.
  workers_.stop();
  workers_.join();
  blocking_.stop();
  blocking_.join();
}

}  // namespace quorvel
