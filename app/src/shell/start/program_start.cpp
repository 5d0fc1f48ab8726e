/*
 * Runs the steps that come before the event loop: building the configuration on its own thread
 * with a larger stack, printing to standard output, stopping fatally, and pointing the log at its
 * file. build_configuration joins its thread, so it returns only after app_context has finished or
 * thrown.
 */
#include "shell/start/program_start.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/log.hpp"
#include "shell/platform/app_folders.hpp"

namespace quorvel {

namespace {

void* build_on_thread(void* out) {
  try {
    // Any exception leaves the optional empty, which build_configuration reports as a failure; the
    // optional lives on the caller's stack and stays valid until the join.
    static_cast<std::optional<AppConfig>*>(out)->emplace(app_context());
  } catch (...) {
    // Out of memory: the caller finds no configuration.
  }
  return nullptr;
}

tasks_core::CoreError no_thread(int code) {
  return tasks_core::CoreError::internal(std::string("unable to create thread with 8MiB stack: ") +
                                         std::strerror(code));
}

}  // namespace

tasks_core::Result<AppConfig> build_configuration() {
  pthread_attr_t attributes;
  if (int code = pthread_attr_init(&attributes); code != 0) return no_thread(code);
  // Address space only: pages are committed as the thread touches them.
  int code = pthread_attr_setstacksize(&attributes, kConfigThreadStackBytes);
  std::optional<AppConfig> config;
  pthread_t thread;
  if (code == 0) code = pthread_create(&thread, &attributes, build_on_thread, &config);
  // After a successful init the attributes are destroyed on every path, before any return.
  pthread_attr_destroy(&attributes);
  if (code != 0) return no_thread(code);
  pthread_join(thread, nullptr);
  if (!config) return tasks_core::CoreError::internal("building the configuration failed");
  return *config;
}

void print_to_stdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void fatal_stop(std::string_view message) {
  std::fprintf(stderr, "quorvel: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // _Exit skips atexit handlers and static destructors, so nothing is flushed beyond standard
  // error.
  std::_Exit(1);
}

tasks_core::Status start_logging(Environment& environment, bool to_stdout) {
  tasks_core::set_stdout_logging(to_stdout);
  tasks_core::Result<std::filesystem::path> folder = application_log_dir(environment);
  if (!folder.ok()) return std::move(folder).error();
  return tasks_core::init_file_logging(*folder);
}

}  // namespace quorvel
