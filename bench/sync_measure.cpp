#include "sync_measure.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "credentials/memory_credential_store.hpp"
#include "dav/calendar_records.hpp"
#include "dav/requests.hpp"
#include "process_stats.hpp"
#include "session/connection.hpp"
#include "settings/settings.hpp"
#include "state.hpp"
#include "store/cache_file.hpp"
#include "store/remote_merge.hpp"
#include "store/server_ops.hpp"
#include "store/store.hpp"
#include "sync/sync_run.hpp"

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

// A client signed in to the test server, and its calendar home; none (with a message on standard
// error) when either cannot be had.
struct ServerClient {
  std::shared_ptr<DavClient> client;
  Url home;
};
std::optional<ServerClient> client_for(const ServerDetails& server) {
  auto base = Url::parse(server.base_url);
  auto home = Url::parse(server.calendar_home_url);
  if (!base.ok() || !home.ok()) {
    std::fprintf(stderr, "the server's URLs do not read\n");
    return std::nullopt;
  }
  auto client = build_http_client(*base, Credentials{server.user, server.password}, false);
  if (!client.ok()) {
    report_failure("building the client", client.error());
    return std::nullopt;
  }
  return ServerClient{*client, *home};
}

// The server half of a synchronisation run, with nothing to push: the collection listing, then for
// each stale list an entity-tag listing and multigets of what changed (or one full query for a
// list without entries), each merged into the store, and the run stamped. Answers the number of
// objects downloaded, and adds where the time went to `times`.
struct PassTimes {
  double listing = 0;   // the collection listing, answer read
  double download = 0;  // entity-tag listings and object downloads, answers read
  double merge = 0;     // the store's operations
};

Result<std::size_t> sync_pass(const DavClient& client, const Url& home, Store& store, PassTimes& times) {
  auto start = std::chrono::steady_clock::now();
  auto calendars = list_calendars(client, home);
  if (!calendars.ok()) return calendars.error();
  times.listing += seconds_since(start);
  start = std::chrono::steady_clock::now();
  std::vector<std::string> notices;
  const std::vector<StaleList> stale = apply_remote_calendars(store, *calendars, notices);
  std::size_t downloaded = 0;
  times.merge += seconds_since(start);
  for (const StaleList& list : stale) {
    start = std::chrono::steady_clock::now();
    auto url = home.resolve(list.href);
    if (!url.ok()) return url.error();
    std::vector<ListedObject> listing;
    std::vector<FetchedObject> objects;
    if (list.has_entries) {
      auto etags = list_object_etags(client, *url);
      if (!etags.ok()) return etags.error();
      for (const MultistatusResponse& response : *etags) {
        if (response.status && (*response.status < 200 || *response.status > 299)) continue;
        std::string path = href_path(response.href);
        if (href_key(path) == href_key(url->path())) continue;
        listing.push_back(ListedObject{std::move(path), child_text(response.props, "DAV:", "getetag")});
      }
      auto fetched = fetch_objects_in_chunks(client, *url, hrefs_to_fetch(store, list.href, listing));
      if (!fetched.ok()) return fetched.error();
      objects = std::move(fetched).value();
    } else {
      auto fetched = fetch_all_objects(client, *url);
      if (!fetched.ok()) return fetched.error();
      objects = std::move(fetched).value();
      for (const FetchedObject& object : objects) listing.push_back(ListedObject{object.href, object.etag});
    }
    downloaded += objects.size();
    times.download += seconds_since(start);
    start = std::chrono::steady_clock::now();
    apply_remote_objects(store, list.href, listing, objects, list.ctag);
    times.merge += seconds_since(start);
  }
  start = std::chrono::steady_clock::now();
  mark_synced(store);
  times.merge += seconds_since(start);
  return downloaded;
}

// Events of a run go nowhere: a window would receive them. Like the window's bridge, it takes a
// payload written as text as it is.
class DroppingEventSink : public quorvel::EventSink {
 public:
  Status emit(const std::string&, const nlohmann::ordered_json&) override { return {}; }
  Status emit_json(const std::string&, std::string_view) override { return {}; }
};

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
  out.principal_url = values["DAV_PRINCIPAL_URL"];
  out.log_file = values["DAV_DATA_DIR"] + "/server.log";
  return true;
}

int measure_core_requests(const ServerDetails& server) {
  auto signed_in = client_for(server);
  if (!signed_in) return 1;
  auto client = &signed_in->client;
  const Url* home = &signed_in->home;

  Store store;
  // First pass: the store is empty, so every task list is new and fetched whole in one query.
  long requests_before = accepted_connections(server.log_file);
  const double cpu_start = cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  PassTimes first_times;
  auto fetched = sync_pass(**client, *home, store, first_times);
  if (!fetched.ok()) return report_failure("the first pass", fetched.error()), 1;
  const double first_seconds = seconds_since(start);
  const double first_cpu = cpu_seconds() - cpu_start;
  const long first_requests = accepted_connections(server.log_file) - requests_before;
  const double first_rss = peak_rss_mib();

  // Second pass, nothing changed on the server: the collection listing alone.
  requests_before = accepted_connections(server.log_file);
  start = std::chrono::steady_clock::now();
  PassTimes nochange_times;
  auto refetched = sync_pass(**client, *home, store, nochange_times);
  if (!refetched.ok()) return report_failure("the second pass", refetched.error()), 1;
  const double nochange_seconds = seconds_since(start);
  const long nochange_requests = accepted_connections(server.log_file) - requests_before;
  if (*refetched != 0) {
    std::fprintf(stderr, "the second pass fetched %zu objects; the server changed meanwhile\n", *refetched);
    return 1;
  }

  print_figure("core.first.objects", static_cast<double>(store.tasks.size()));
  print_figure("core.first.s", first_seconds);
  print_figure("core.first.requests", static_cast<double>(first_requests));
  print_figure("core.first.cpu_s", first_cpu);
  print_figure("core.first.listing_s", first_times.listing);
  print_figure("core.first.download_s", first_times.download);
  print_figure("core.first.merge_s", first_times.merge);
  print_figure("core.first.rss_mib", first_rss);
  print_figure("core.nochange.s", nochange_seconds);
  print_figure("core.nochange.requests", static_cast<double>(nochange_requests));
  return 0;
}

int measure_sync_run(const ServerDetails& server) {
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
  quorvel::App app(state, runtime, std::make_shared<DroppingEventSink>(), std::make_shared<MemoryCredentialStore>());
  quorvel::store_client(*state, std::make_shared<const quorvel::Connection>(quorvel::Connection{*client, *home}));
  state->credentials_ready.set();

  // First run: every list is new and fetched whole.
  long requests_before = accepted_connections(server.log_file);
  const double cpu_start = cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  auto first = quorvel::run_sync(app);
  const double first_seconds = seconds_since(start);
  const double first_cpu = cpu_seconds() - cpu_start;
  const long first_requests = accepted_connections(server.log_file) - requests_before;
  if (!first.ok()) return report_failure("the first run", first.error()), 1;
  const std::size_t tasks = state->store.lock()->tasks.size();
  // The run scheduled a cache save: let it finish, so that the peak memory holds it too and the
  // next run does not share the machine with it.
  while (state->save_scheduled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  { std::lock_guard saved(state->save_lock); }
  const double first_rss = peak_rss_mib();

  // Second run, nothing changed on the server: the collection listing alone.
  requests_before = accepted_connections(server.log_file);
  start = std::chrono::steady_clock::now();
  auto again = quorvel::run_sync(app);
  const double nochange_seconds = seconds_since(start);
  const long nochange_requests = accepted_connections(server.log_file) - requests_before;
  if (!again.ok()) return report_failure("the second run", again.error()), 1;

  print_figure("sync.first.objects", static_cast<double>(tasks));
  print_figure("sync.first.s", first_seconds);
  print_figure("sync.first.requests", static_cast<double>(first_requests));
  print_figure("sync.first.cpu_s", first_cpu);
  print_figure("sync.first.rss_mib", first_rss);
  print_figure("sync.nochange.s", nochange_seconds);
  print_figure("sync.nochange.requests", static_cast<double>(nochange_requests));
  return 0;
}

}  // namespace quorvel::bench
