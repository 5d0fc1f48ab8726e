// A loopback proxy that shows a real test server below a folder of its own, as a Baikal installed in
// a sub-folder of a web site: requests under the folder are forwarded without it (authentication
// included), the server's absolute hrefs and redirects get the folder in front, and everything
// outside the folder is 404.
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dav/http_transport.hpp"
#include "scripted_http_server.hpp"
#include "text.hpp"

namespace quorvel::test {

class MountedProxy {
 public:
  // `upstream_root` is "http://127.0.0.1:PORT" of the real server; `folder` is "/name" (no trailing
  // slash). The server's own paths all start with `server_path` (such as "/dav.php/").
  MountedProxy(std::string upstream_root, std::string folder, std::string server_path)
      : upstream_root_(std::move(upstream_root)), folder_(std::move(folder)), server_path_(std::move(server_path)) {
    transport_ = tasks_core::HttpTransport::create({}).value();
    server_ = std::make_unique<tasks_core::test::ScriptedHttpServer>(
        [this](const tasks_core::test::ServedRequest& request) { return handle(request); });
  }

  std::string url(const std::string& path) const { return server_->url(path); }
  std::vector<tasks_core::test::ServedRequest> requests() const { return server_->requests(); }

 private:
  tasks_core::test::ScriptedReply handle(const tasks_core::test::ServedRequest& request) {
    using tasks_core::test::ScriptedReply;
    if (request.target.rfind(folder_ + "/", 0) != 0) return ScriptedReply::answer(404, {}, "Not found\n");

    tasks_core::HttpRequest forward;
    forward.method = request.method;
    forward.url = upstream_root_ + request.target.substr(folder_.size());
    for (const auto& [name, value] : request.headers) {
      if (is_hop_header(name) || tasks_core::ascii_iequals(name, "Accept-Encoding")) continue;
      forward.headers.add(name, value);
    }
    if (!request.body.empty() || request.method == "PUT") forward.body = request.body;
    auto answer = transport_->perform(forward, [](std::uint16_t, const tasks_core::HttpHeaders&) { return true; });
    if (auto* failure = std::get_if<tasks_core::TransportFailure>(&answer)) {
      return ScriptedReply::answer(502, {}, failure->message);
    }
    auto& upstream = std::get<tasks_core::HttpAnswer>(answer);
    ScriptedReply reply = ScriptedReply::answer(upstream.status);
    for (const auto& [name, value] : upstream.headers.fields()) {
      if (is_hop_header(name) || tasks_core::ascii_iequals(name, "Content-Encoding")) continue;
      if (tasks_core::ascii_iequals(name, "Location") && value.rfind(server_path_, 0) == 0) {
        reply.headers.emplace_back(name, folder_ + value);
      } else {
        reply.headers.emplace_back(name, value);
      }
    }
    // Every href the server writes is an absolute path below its own: put the folder in front.
    const std::regex href("(<([A-Za-z][A-Za-z0-9._-]*:)?href>\\s*)" + escaped(server_path_));
    reply.body = std::regex_replace(upstream.body, href, "$1" + folder_ + server_path_);
    return reply;
  }

  static std::string escaped(const std::string& text) {
    static const std::regex special("[.^$|()\\[\\]{}*+?\\\\]");
    return std::regex_replace(text, special, "\\$&");
  }

  static bool is_hop_header(const std::string& name) {
    for (const char* hop : {"Host", "Content-Length", "Connection", "Keep-Alive", "Transfer-Encoding", "Expect"}) {
      if (tasks_core::ascii_iequals(name, hop)) return true;
    }
    return false;
  }

  std::string upstream_root_;
  std::string folder_;
  std::string server_path_;
  std::unique_ptr<tasks_core::HttpTransport> transport_;
  std::unique_ptr<tasks_core::test::ScriptedHttpServer> server_;  // last: stops before what it uses goes
};

}  // namespace quorvel::test
