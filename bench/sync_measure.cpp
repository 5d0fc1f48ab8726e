#include "sync_measure.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "dav/requests.hpp"
#include "process_stats.hpp"
#include "store/remote_merge.hpp"
#include "store/server_ops.hpp"
#include "store/store.hpp"
#include "sync/list_download.hpp"

namespace quorvel::bench {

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
  std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(what.size()), what.data(),
               core_error_message(error).c_str());
}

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

namespace {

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
    const auto choose = [&](const std::vector<ListedObject>& listing) {
      return hrefs_to_fetch(store, list.href, listing);
    };
    ForeignObjects foreign;
    auto download = download_stale_list(client, home, list, choose, foreign);
    if (!download.ok()) return download.error();
    downloaded += download->objects.size();
    times.download += seconds_since(start);
    start = std::chrono::steady_clock::now();
    apply_remote_objects(store, list.href, download->listing, download->objects, list.ctag);
    times.merge += seconds_since(start);
  }
  start = std::chrono::steady_clock::now();
  mark_synced(store);
  times.merge += seconds_since(start);
  return downloaded;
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
  const char* keys[] = {"DAV_BASE_URL",          "DAV_USER",      "DAV_PASSWORD",
                        "DAV_CALENDAR_HOME_URL", "DAV_TASKS_URL", "DAV_DATA_DIR"};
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

}  // namespace quorvel::bench
