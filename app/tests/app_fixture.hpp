// A complete application handle for tests: short delays, recorded events, an in-memory keyring, a
// temporary data folder and a cache writer that records every write.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "credentials/memory_credential_store.hpp"
#include "event_sink.hpp"
#include "runtime.hpp"
#include "state.hpp"
#include "store/data_file.hpp"
#include "store/store.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {

using namespace std::chrono_literals;

// Delays short enough for tests; the credential waits stay long so that nothing runs by accident.
inline Timings fast_timings() {
  Timings timings;
  timings.push_delay = 5ms;
  timings.save_delay = 5ms;
  return timings;
}

// Writes through write_atomic and records each call; a test may hold writes at a gate.
class RecordingWriter {
 public:
  struct Write {
    std::filesystem::path path;
    std::string bytes;
    bool ok = false;
  };

  tasks_core::Status write(const std::filesystem::path& path, std::string_view bytes) {
    {
      std::unique_lock lock(mutex_);
      ++in_flight_;
      if (in_flight_ > most_in_flight_) most_in_flight_ = in_flight_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    }
    tasks_core::Status status = tasks_core::write_atomic(path, bytes);
    std::lock_guard lock(mutex_);
    --in_flight_;
    writes_.push_back({path, std::string(bytes), status.ok()});
    changed_.notify_all();
    return status;
  }

  // Holds every later write before it touches the disk (false), or lets them through (true).
  void set_open(bool open) {
    std::lock_guard lock(mutex_);
    open_ = open;
    changed_.notify_all();
  }

  // Waits until `count` writes have finished, or a write is waiting at the gate; false on timeout.
  bool wait_for_writes(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return writes_.size() >= count; });
  }
  bool wait_for_held_write() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return in_flight_ > 0; });
  }

  std::vector<Write> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  int most_in_flight() const {
    std::lock_guard lock(mutex_);
    return most_in_flight_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Write> writes_;
  int in_flight_ = 0;
  int most_in_flight_ = 0;
  bool open_ = true;
};

class TestApp {
 public:
  explicit TestApp(tasks_core::Store store = {}, Timings timings = fast_timings())
      : events(std::make_shared<RecordingEventSink>()),
        keyring(std::make_shared<tasks_core::MemoryCredentialStore>()),
        writer(std::make_shared<RecordingWriter>()),
        app(make_state(std::move(store)), runtime, events, keyring, options(std::move(timings), writer)) {}

  ~TestApp() { runtime.shutdown(); }

  AppState& state() { return app.state(); }

  // Runs `change` on the store under its mutex.
  void edit(const std::function<void(tasks_core::Store&)>& change) {
    auto store = state().store.lock();
    change(*store);
  }

  std::filesystem::path cache_path() const { return folder.path() / tasks_core::kCacheFileName; }

  tasks_core::TempFolder folder;
  Runtime runtime{4, 2};
  std::shared_ptr<RecordingEventSink> events;
  std::shared_ptr<tasks_core::MemoryCredentialStore> keyring;
  std::shared_ptr<RecordingWriter> writer;
  App app;

 private:
  std::shared_ptr<AppState> make_state(tasks_core::Store store) {
    if (!store.path) store.path = folder.path() / tasks_core::kCacheFileName;
    return make_app_state(folder.path(), std::move(store), tasks_core::Settings{}, SteadyClock::now());
  }
  static AppOptions options(Timings timings, const std::shared_ptr<RecordingWriter>& writer) {
    AppOptions options;
    options.timings = std::move(timings);
    options.write_file = [writer](const std::filesystem::path& path, std::string_view bytes) {
      return writer->write(path, bytes);
    };
    return options;
  }
};

// A stored entry with the given state, under the key of its href, marking the store changed.
inline void put_entry(tasks_core::Store& store, const std::string& href, tasks_core::EntryState state) {
  tasks_core::Entry entry;
  entry.href = href;
  entry.list_id = "/dav.php/calendars/alice/work/";
  entry.ics = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:" + href + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  entry.state = state;
  const std::string key = tasks_core::task_key(href);
  store.entries[key] = std::move(entry);
  tasks_core::mark_changed(store, key);
}

// Waits until `done` holds, looking every millisecond; false after thirty seconds (a loaded machine
// can keep a push against the Python test server busy for well over ten).
inline bool eventually(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace quorvel::test
