// A loopback proxy in front of a real test server for the headless command tests: it forwards
// every request and records it with the server's status (the log of what the program sent), shows the program a calendar
// home that holds only the test's own calendars and the collections the program made through it,
// and can stop, after which the program finds nobody listening, as with a stopped server.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dav/calendar_records.hpp"
#include "dav/http_transport.hpp"
#include "relay.hpp"
#include "scripted_http_server.hpp"
#include "text/text.hpp"

namespace quorvel::test {

class ListingProxy {
 public:
  // `upstream_root` is "http://127.0.0.1:PORT" of the real server; the home listing at `home_path`
  // keeps the home itself, `calendar_paths` and every collection made by a MKCALENDAR through here.
  ListingProxy(std::string upstream_root, std::string home_path, const std::vector<std::string>& calendar_paths)
      : upstream_root_(std::move(upstream_root)), home_path_(std::move(home_path)) {
    for (const auto& path : calendar_paths) shown_.insert(tasks_core::href_key(path));
    shown_.insert(tasks_core::href_key(home_path_));
    transport_ = std::move(tasks_core::HttpTransport::create({})).value();
    server_ = std::make_unique<tasks_core::test::ScriptedHttpServer>(
        [this](const tasks_core::test::ServedRequest& request) { return handle(request); });
  }

  std::string url(const std::string& path) const { return server_->url(path); }
  // "METHOD target status" of each request answered since the last clear, in order.
  std::vector<std::string> exchanges() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
  }
  void clear_exchanges() {
    std::lock_guard lock(mutex_);
    exchanges_.clear();
  }
  // The collections made through the proxy, in order.
  std::vector<std::string> made() const {
    std::lock_guard lock(mutex_);
    return made_;
  }
  // Closes the port: later requests find nobody listening.
  void stop() { server_->stop(); }

 private:
  tasks_core::test::ScriptedReply handle(const tasks_core::test::ServedRequest& request) {
    auto reply = relay_request(*transport_, upstream_root_ + request.target, request);
    std::lock_guard lock(mutex_);
    exchanges_.push_back(request.method + " " + request.target + " " + std::to_string(reply.status));
    if (request.method == "MKCALENDAR" && reply.status == 201) {
      shown_.insert(tasks_core::href_key(request.target));
      made_.push_back(request.target);
    }
    if (request.method == "PROPFIND" && request.target == home_path_ && reply.status == 207) {
      reply.body = only_shown(reply.body);
    }
    return reply;
  }

  // The multistatus body without the responses of collections the test does not own. Responses
  // are found as text, whatever prefix the server gives the DAV: namespace.
  std::string only_shown(const std::string& body) const {
    const std::size_t root = body.find("multistatus");
    if (root == std::string::npos) return body;
    const std::size_t open_at = body.rfind('<', root);
    const std::string prefix = body.substr(open_at + 1, root - open_at - 1);  // "d:", "D:" or ""
    const std::string open = "<" + prefix + "response", close = "</" + prefix + "response>";
    const std::string href_open = "<" + prefix + "href>", href_close = "</" + prefix + "href>";
    std::string out;
    std::size_t copied = 0, at = 0;
    while ((at = body.find(open, at)) != std::string::npos) {
      const char after = at + open.size() < body.size() ? body[at + open.size()] : '\0';
      if (after != '>' && after != ' ' && after != '\n' && after != '\r' && after != '\t') {
        at += open.size();
        continue;
      }
      const std::size_t end = body.find(close, at);
      if (end == std::string::npos) break;
      const std::size_t stop = end + close.size();
      std::string href;
      const std::size_t href_at = body.find(href_open, at);
      if (href_at != std::string::npos && href_at < end) {
        const std::size_t start = href_at + href_open.size();
        href = std::string(tasks_core::trim(body.substr(start, body.find(href_close, start) - start)));
      }
      out += body.substr(copied, at - copied);
      if (shown_.count(tasks_core::href_key(tasks_core::href_path(href))) != 0) out += body.substr(at, stop - at);
      copied = at = stop;
    }
    return out + body.substr(copied);
  }

  std::string upstream_root_;
  std::string home_path_;
  std::unique_ptr<tasks_core::HttpTransport> transport_;
  mutable std::mutex mutex_;
  std::set<std::string> shown_;
  std::vector<std::string> made_;
  std::vector<std::string> exchanges_;
  std::unique_ptr<tasks_core::test::ScriptedHttpServer> server_;  // last: stops before what it uses goes
};

}  // namespace quorvel::test
