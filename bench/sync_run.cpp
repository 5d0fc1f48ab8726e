#include "sync_run.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string_view>

#include "dav/requests.hpp"
#include "process_stats.hpp"
#include "store/store.hpp"

namespace quorvel::bench {

namespace {

using namespace tasks_core;

// Connections the server accepted so far. PHP's built-in server closes every connection after one
// answer, so this counts requests, authentication challenges included.
long accepted_connections(const std::string& log_file) {
  std::ifstream log(log_file);
  std::string line;
  long count = 0;
  while (std::getline(log, line)) {
    if (line.size() >= 9 && line.compare(line.size() - 9, 9, " Accepted") == 0) ++count;
  }
  return count;
}

void report_failure(std::string_view what, const CoreError& error) {
  std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(what.size()), what.data(), core_error_message(error).c_str());
}

// The collection of the listing whose path is the path of `url`.
const RemoteCalendar* find_collection(const std::vector<RemoteCalendar>& calendars, const Url& url) {
  for (const RemoteCalendar& calendar : calendars) {
    if (calendar.href == url.path()) return &calendar;
  }
  return nullptr;
}

}  // namespace

bool read_server_details(const std::string& env_file, ServerDetails& out) {
  std::ifstream file(env_file);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", env_file.c_str());
    return false;
  }
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(file, line)) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  const char* keys[] = {"DAV_BASE_URL", "DAV_USER", "DAV_PASSWORD", "DAV_CALENDAR_HOME_URL", "DAV_TASKS_URL",
                        "DAV_DATA_DIR"};
  for (const char* key : keys) {
    if (values[key].empty()) {
      std::fprintf(stderr, "%s names no %s\n", env_file.c_str(), key);
      return false;
    }
  }
  out.base_url = values["DAV_BASE_URL"];
  out.user = values["DAV_USER"];
  out.password = values["DAV_PASSWORD"];
  out.calendar_home_url = values["DAV_CALENDAR_HOME_URL"];
  out.tasks_url = values["DAV_TASKS_URL"];
  out.log_file = values["DAV_DATA_DIR"] + "/server.log";
  return true;
}

int measure_core_requests(const ServerDetails& server) {
  auto base = Url::parse(server.base_url);
  auto home = Url::parse(server.calendar_home_url);
  auto tasks = Url::parse(server.tasks_url);
  if (!base.ok() || !home.ok() || !tasks.ok()) {
    std::fprintf(stderr, "the server's URLs do not read\n");
    return 1;
  }

  // First run: the store is empty, so the collection is fetched whole in one query.
  long requests_before = accepted_connections(server.log_file);
  const double cpu_start = cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  auto client = build_http_client(*base, Credentials{server.user, server.password}, false);
  if (!client.ok()) return report_failure("building the client", client.error()), 1;
  auto calendars = list_calendars(**client, *home);
  if (!calendars.ok()) return report_failure("listing the collections", calendars.error()), 1;
  const RemoteCalendar* collection = find_collection(*calendars, *tasks);
  if (collection == nullptr) {
    std::fprintf(stderr, "the listing has no collection %s\n", tasks->path().c_str());
    return 1;
  }
  const std::optional<std::string> first_ctag = collection->ctag;
  auto objects = fetch_all_objects(**client, *tasks);
  if (!objects.ok()) return report_failure("fetching the objects", objects.error()), 1;
  Store store;
  TaskList list;
  list.id = collection->href;
  list.name = collection->name;
  list.ctag = first_ctag;
  store.lists.push_back(list);
  store.entries.reserve(objects->size());
  for (FetchedObject& object : *objects) {
    const std::string key = task_key(object.href);
    store.entries[key] = Entry{object.href, list.id, std::move(object.etag), std::move(object.ics), EntryState::Synced, 0};
    reindex_entry(store, key);
  }
  const double first_seconds = seconds_since(start);
  const double first_cpu = cpu_seconds() - cpu_start;
  const long first_requests = accepted_connections(server.log_file) - requests_before;
  const double first_rss = peak_rss_mib();

  // Second run, nothing changed: the collection listing alone, its tag compared with the stored one.
  requests_before = accepted_connections(server.log_file);
  start = std::chrono::steady_clock::now();
  auto again = list_calendars(**client, *home);
  if (!again.ok()) return report_failure("listing the collections again", again.error()), 1;
  const RemoteCalendar* same = find_collection(*again, *tasks);
  const bool unchanged = same != nullptr && same->ctag && same->ctag == first_ctag;
  const double nochange_seconds = seconds_since(start);
  const long nochange_requests = accepted_connections(server.log_file) - requests_before;
  if (!unchanged) {
    std::fprintf(stderr, "the collection tag changed between the two runs\n");
    return 1;
  }

  print_figure("core.first.objects", static_cast<double>(store.tasks.size()));
  print_figure("core.first.s", first_seconds);
  print_figure("core.first.requests", static_cast<double>(first_requests));
  print_figure("core.first.cpu_s", first_cpu);
  print_figure("core.first.rss_mib", first_rss);
  print_figure("core.nochange.s", nochange_seconds);
  print_figure("core.nochange.requests", static_cast<double>(nochange_requests));
  return 0;
}

int measure_sync_run(const ServerDetails& server) {
  (void)server;
  // HOOK: the program's synchronisation run (run_sync in app/src) is not built yet. When it lands,
  // build the application state with an empty store and a connection for `server` (its client,
  // calendar home and account), then:
  //   1. time one run_sync (first run: every list is new and fetched whole), and count the
  //      requests with accepted_connections() around it; print sync.first.s,
  //      sync.first.requests, sync.first.rss_mib (peak_rss_mib() right after it);
  //   2. time a second run_sync on the same state (no change on the server: one collection
  //      listing) and print sync.nochange.s and sync.nochange.requests.
  // scripts/bench.sh already runs this mode and the report shows these figures once printed.
  std::fprintf(stderr, "sync-run: the program's synchronisation run is not available yet\n");
  return 3;
}

}  // namespace quorvel::bench
