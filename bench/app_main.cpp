// The measurements that need the application library, in their own executable:
//   quorvel-bench-app sync-run SERVER_ENV   the program's synchronisation run against a running
//                                           test server: first, no-change and after one change
//   quorvel-bench-app sync-first SERVER_ENV BOUND
//                                           one first synchronisation run into an empty store,
//                                           with the multigets paced as the program paces them
//                                           (BOUND 0) or always BOUND at once
//   quorvel-bench-app snapshot-event CACHE SNAPSHOT_OUT REPEAT
//                                           the whole snapshot and one edit's changes (see
//                                           snapshot_event_measure.hpp)
// Figures go to standard output as "key<TAB>value" lines.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "credentials/memory_credential_store.hpp"
#include "dav/requests.hpp"
#include "platform/memory.hpp"
#include "process_stats.hpp"
#include "session/connection.hpp"
#include "settings/settings.hpp"
#include "snapshot_event_measure.hpp"
#include "state.hpp"
#include "store/cache_file.hpp"
#include "store/store.hpp"
#include "sync/sync_run.hpp"
#include "sync_measure.hpp"

namespace quorvel::bench {

namespace {

using namespace tasks_core;

// Events of a run go nowhere: a window would receive them. Like the window's bridge, it takes a
// payload written as text as it is.
class DroppingEventSink : public quorvel::EventSink {
 public:
  Status emit_to(quorvel::EventTarget, const std::string&, const nlohmann::ordered_json&) override { return {}; }
  Status emit_json_to(quorvel::EventTarget, const std::string&, std::string_view) override { return {}; }
};

// Waits until the cache save a run scheduled has ended.
void wait_for_cache_save(quorvel::AppState& state) {
  while (state.save_scheduled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::lock_guard saved(state.save_lock);
}

constexpr std::string_view kChangeMark = "X-QUORVEL-BENCH:changed";

// Changes one task of the store on the server as another client would (a property added to its
// object, stored under If-Match): the next run lists the list again and fetches that one object.
// Answers the task's key.
Result<std::string> change_one_task(quorvel::AppState& state, const DavClient& client, const Url& home) {
  Entry entry;
  {
    auto store = state.store.lock();
    if (store->entries.empty()) return CoreError::internal("the store holds no task to change");
    entry = store->entries.begin()->second;
  }
  const std::size_t end = entry.ics.rfind("END:VTODO");
  if (end == std::string::npos) return CoreError::internal(entry.href + " holds no VTODO");
  entry.ics.insert(end, std::string(kChangeMark) + "\r\n");
  auto url = home.resolve(entry.href);
  if (!url.ok()) return std::move(url).error();
  auto put = put_object(client, *url, std::move(entry.ics),
                        entry.etag ? Precondition::if_match(*entry.etag) : Precondition::unconditional());
  if (!put.ok()) return std::move(put).error();
  if (put->kind != PutOutcome::Kind::Stored) return CoreError::internal("the server did not store " + entry.href);
  return task_key(entry.href);
}

// The program's synchronisation run (run_sync on an application state holding the connection):
// a first run into an empty store, the cache save it schedules, then a run with nothing changed and
// one after a task changed on the server (unless `first_only`). Prints sync.first.*,
// sync.nochange.* and sync.onechange.* figures, or with `first_only` the first run's seconds and
// tasks under sync.large.KEY.*; answers the exit code.
int measure_sync_run(const ServerDetails& server, const quorvel::Timings& timings = {}, bool first_only = false,
                     const std::string& key = {}) {
  auto signed_in = client_for(server);
  if (!signed_in) return 1;
  auto client = &signed_in->client;
  const Url* home = &signed_in->home;

  // The program as it is after sign-in with an empty store: an account, a data folder of its own
  // (where the run's debounced save writes the cache), the connection held, the password loaded.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorvel-bench-sync-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct RemoveDir {
    std::filesystem::path dir;
    ~RemoveDir() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } remove_dir{dir};
  Store store;
  store.path = dir / std::string(kCacheFileName);
  store.account = Account{server.base_url, server.user, server.principal_url, server.calendar_home_url, false};
  auto state = quorvel::make_app_state(dir, std::move(store), Settings{}, std::chrono::steady_clock::now());
  quorvel::Runtime runtime(4, 2);
  struct Shutdown {
    quorvel::Runtime& runtime;
    ~Shutdown() { runtime.shutdown(); }
  } shutdown{runtime};
  quorvel::AppOptions options;
  options.timings = timings;
  quorvel::App app(state, runtime, std::make_shared<DroppingEventSink>(), std::make_shared<MemoryCredentialStore>(),
                   options);
  quorvel::store_client(*state, std::make_shared<const quorvel::Connection>(quorvel::Connection{*client, *home}));
  state->credentials_ready.set();

  // One synchronisation, timed: its wall time, the process's CPU time and the requests it sent.
  struct Timed {
    bool ok = false;
    double seconds = 0;
    double cpu = 0;
    long requests = 0;
  };
  const auto timed_run = [&](const char* what) {
    const long requests_before = accepted_connections(server.log_file);
    const double cpu_start = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    auto outcome = quorvel::run_sync(app);
    Timed timed{outcome.ok(), seconds_since(start), cpu_seconds() - cpu_start,
                accepted_connections(server.log_file) - requests_before};
    if (!timed.ok) report_failure(what, outcome.error());
    return timed;
  };

  // First run: every list is new and fetched whole.
  const Timed first = timed_run("the first run");
  if (!first.ok) return 1;
  const std::size_t tasks = state->store.lock()->tasks.size();
  if (first_only) {
    print_figure("sync.large." + key + ".s", first.seconds);
    print_figure("sync.large." + key + ".tasks", static_cast<double>(tasks));
    print_figure("sync.large." + key + ".requests", static_cast<double>(first.requests));
    wait_for_cache_save(*state);  // it ends before the process does
    return 0;
  }
  // The run scheduled a cache save: let it finish, so that the peak memory holds it too and the
  // next run does not share the machine with it.
  wait_for_cache_save(*state);
  const double first_rss = peak_rss_mib();

  // Second run, nothing changed on the server: the collection listing alone.
  const Timed again = timed_run("the second run");
  if (!again.ok) return 1;

  print_figure("sync.first.objects", static_cast<double>(tasks));
  print_figure("sync.first.s", first.seconds);
  print_figure("sync.first.requests", static_cast<double>(first.requests));
  print_figure("sync.first.cpu_s", first.cpu);
  print_figure("sync.first.rss_mib", first_rss);
  print_figure("sync.nochange.s", again.seconds);
  print_figure("sync.nochange.requests", static_cast<double>(again.requests));

  // Third run, one task changed on the server: the collection listing, the list's listing and one
  // multiget.
  auto changed = change_one_task(*state, **client, *home);
  if (!changed.ok()) return report_failure("changing a task on the server", changed.error()), 1;
  const Timed after_change = timed_run("the run after one change");
  if (!after_change.ok) return 1;
  {
    auto store = state->store.lock();
    auto entry = store->entries.find(*changed);
    if (entry == store->entries.end() || entry->second.ics.find(kChangeMark) == std::string::npos) {
      std::fprintf(stderr, "the run after one change did not bring the changed task\n");
      return 1;
    }
  }
  wait_for_cache_save(*state);
  print_figure("sync.onechange.s", after_change.seconds);
  print_figure("sync.onechange.requests", static_cast<double>(after_change.requests));
  return 0;
}

}  // namespace

}  // namespace quorvel::bench

int main(int argc, char** argv) {
  // As the program sets its allocator up.
  tasks_core::platform::tune_allocator();
  if (argc == 5 && std::string_view(argv[1]) == "snapshot-event") {
    const int repeat = std::atoi(argv[4]);
    if (repeat > 0) return quorvel::bench::measure_snapshot_event(argv[2], argv[3], repeat);
  }
  if (argc == 4 && std::string_view(argv[1]) == "sync-first") {
    const int bound = std::atoi(argv[3]);
    quorvel::bench::ServerDetails server;
    if (bound < 0 || !quorvel::bench::read_server_details(argv[2], server)) return 2;
    quorvel::Timings timings;
    if (bound > 0) timings.multiget_pacing = tasks_core::MultigetPacing::fixed(static_cast<std::size_t>(bound));
    return quorvel::bench::measure_sync_run(server, timings, true,
                                            bound == 0 ? std::string("paced") : "bound." + std::to_string(bound));
  }
  if (argc != 3 || std::string_view(argv[1]) != "sync-run") {
    std::fprintf(stderr,
                 "usage: quorvel-bench-app sync-run SERVER_ENV | sync-first SERVER_ENV BOUND | snapshot-event CACHE "
                 "SNAPSHOT_OUT REPEAT\n");
    return 2;
  }
  quorvel::bench::ServerDetails server;
  if (!quorvel::bench::read_server_details(argv[2], server)) return 1;
  return quorvel::bench::measure_sync_run(server);
}
