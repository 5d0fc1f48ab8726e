// A loopback proxy in front of a real test server for the server tests: it forwards every request
// (authentication included) and records it, can answer in the server's place (a failure for a
// while) or mistreat a request (proxy_faults.hpp), counts writes sent without a precondition to an
// object that exists, and shows the program a calendar home that holds only the test's own
// calendars, so that tests running at the same time on the same account do not see each other's
// lists.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dav/calendar_records.hpp"
#include "dav/http_transport.hpp"
#include "proxy_faults.hpp"
#include "relay.hpp"
#include "scripted_http_server.hpp"
#include "text/text.hpp"

namespace quorvel::test {

using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

class DavProxy {
 public:
  // Answers a request in the server's place; none forwards it.
  using Fault = std::function<std::optional<ScriptedReply>(const ServedRequest&)>;
  // Chooses the treatment of each request (after a Fault that did not answer it).
  using FaultPlan = std::function<FaultDecision(const ServedRequest&)>;
  // Tells whether an object exists on the server now (the path as the request names it).
  using ObjectProbe = std::function<bool(const std::string& path)>;

  // A PUT or DELETE sent without If-Match or If-None-Match to an object that existed.
  struct UnconditionalWrite {
    std::string method;
    std::string target;
  };

  // `upstream_root` is "http://127.0.0.1:PORT" of the real server; the home listing at
  // `home_path` keeps only the responses of the home itself and of `calendar_paths`.
  DavProxy(std::string upstream_root, std::string home_path, std::vector<std::string> calendar_paths)
      : upstream_root_(std::move(upstream_root)), home_path_(std::move(home_path)) {
    for (const auto& path : calendar_paths) shown_.insert(tasks_core::href_key(path));
    shown_.insert(tasks_core::href_key(home_path_));
    auto transport = tasks_core::HttpTransport::create({});
    transport_ = std::move(transport).value();
    server_ = std::make_unique<ScriptedHttpServer>([this](const ServedRequest& request) { return handle(request); });
  }

  std::string url(const std::string& path) const { return server_->url(path); }
  std::vector<ServedRequest> requests() const { return server_->requests(); }
  void clear_requests() { server_->clear_requests(); }
  // Offline: nothing listens on the proxy's port, as when the server is stopped (a connection is
  // refused, open connections are closed); back online, the proxy listens on the same port again.
  void set_offline(bool offline) { server_->set_refusing(offline); }
  void set_fault(Fault fault) {
    std::lock_guard lock(mutex_);
    fault_ = std::move(fault);
  }
  void set_fault_plan(FaultPlan plan) {
    std::lock_guard lock(mutex_);
    plan_ = std::move(plan);
  }
  // With a probe, every PUT or DELETE without a precondition is checked against the server before
  // it is forwarded, and recorded when its object exists.
  void set_object_probe(ObjectProbe probe) {
    std::lock_guard lock(mutex_);
    probe_ = std::move(probe);
  }
  std::vector<UnconditionalWrite> unconditional_writes() const {
    std::lock_guard lock(mutex_);
    return unconditional_;
  }
  // The most requests the proxy had under way at once (received whole, not yet answered), since it
  // started or since the last reset.
  int most_in_flight() const {
    std::lock_guard lock(mutex_);
    return most_in_flight_;
  }
  void reset_most_in_flight() {
    std::lock_guard lock(mutex_);
    most_in_flight_ = in_flight_;
  }

 private:
  ScriptedReply handle(const ServedRequest& request) {
    Fault fault;
    FaultPlan plan;
    ObjectProbe probe;
    {
      std::lock_guard lock(mutex_);
      fault = fault_;
      plan = plan_;
      probe = probe_;
      most_in_flight_ = std::max(most_in_flight_, ++in_flight_);
    }
    struct Answered {
      DavProxy& proxy;
      ~Answered() {
        std::lock_guard lock(proxy.mutex_);
        --proxy.in_flight_;
      }
    } answered{*this};
    if (fault) {
      if (auto reply = fault(request)) return *reply;
    }
    FaultDecision decision;
    if (plan) decision = plan(request);
    if (decision.kind == FaultKind::Away) {
      // This handler's own connection is cut with the others; the port opens again afterwards.
      server_->set_refusing(true);
      std::this_thread::sleep_for(decision.delay);
      server_->set_refusing(false);
      return ScriptedReply::with(ScriptedReply::Action::Close);
    }
    if (decision.delay.count() > 0) std::this_thread::sleep_for(decision.delay);
    if (decision.while_held) decision.while_held();
    if (decision.kind == FaultKind::Refused412) {
      return ScriptedReply::answer(412, {{"Content-Type", "text/plain"}}, "Precondition Failed\n");
    }
    if (decision.kind == FaultKind::Unavailable) {
      return ScriptedReply::answer(503, {{"Content-Type", "text/plain"}, {"Retry-After", "1"}}, "Unavailable\n");
    }
    if (decision.kind == FaultKind::Cut || decision.kind == FaultKind::Held) {
      return ScriptedReply::with(ScriptedReply::Action::Close);
    }

    const bool write = request.method == "PUT" || request.method == "DELETE";
    if (write && probe && !request.has_header("If-Match") && !request.has_header("If-None-Match") &&
        probe(request.target)) {
      std::lock_guard lock(mutex_);
      unconditional_.push_back({request.method, request.target});
    }

    ScriptedReply reply = relay_request(*transport_, upstream_root_ + request.target, request);
    if (request.method == "PROPFIND" && request.target == home_path_ && reply.status == 207) {
      reply.body = only_shown(reply.body);
    }
    if (decision.kind == FaultKind::Dropped) return ScriptedReply::with(ScriptedReply::Action::Close);
    if (decision.kind == FaultKind::Truncated) return truncated(reply);
    return reply;
  }

  // The multistatus body without the responses of collections this test does not own.
  std::string only_shown(const std::string& body) const {
    std::smatch match;
    if (!std::regex_search(body, match, std::regex("<([A-Za-z][A-Za-z0-9._-]*:)?multistatus[\\s>]"))) return body;
    const std::string prefix = match[1].str();
    const std::string open = "<" + prefix + "response";
    const std::string close = "</" + prefix + "response>";
    const std::string href_open = "<" + prefix + "href>";
    const std::string href_close = "</" + prefix + "href>";

    std::string out;
    std::size_t copied = 0;
    std::size_t at = 0;
    while ((at = body.find(open, at)) != std::string::npos) {
      const char after = at + open.size() < body.size() ? body[at + open.size()] : '\0';
      if (after != '>' && after != ' ' && after != '\n' && after != '\r' && after != '\t') {
        at += open.size();
        continue;
      }
      const std::size_t end = body.find(close, at);
      if (end == std::string::npos) break;
      const std::size_t stop = end + close.size();
      const std::size_t href_at = body.find(href_open, at);
      std::string href;
      if (href_at != std::string::npos && href_at < end) {
        const std::size_t start = href_at + href_open.size();
        href = std::string(tasks_core::trim(body.substr(start, body.find(href_close, start) - start)));
      }
      out += body.substr(copied, at - copied);
      if (shown_.count(tasks_core::href_key(tasks_core::href_path(href))) != 0) out += body.substr(at, stop - at);
      copied = stop;
      at = stop;
    }
    out += body.substr(copied);
    return out;
  }

  std::string upstream_root_;
  std::string home_path_;
  std::set<std::string> shown_;
  std::unique_ptr<tasks_core::HttpTransport> transport_;
  mutable std::mutex mutex_;
  Fault fault_;
  FaultPlan plan_;
  ObjectProbe probe_;
  std::vector<UnconditionalWrite> unconditional_;
  int in_flight_ = 0;
  int most_in_flight_ = 0;
  std::unique_ptr<ScriptedHttpServer> server_;  // last: stops before what it uses goes
};

}  // namespace quorvel::test
