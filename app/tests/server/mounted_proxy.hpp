// A loopback proxy that shows a real test server below a folder of its own, as a Baikal installed in
// a sub-folder of a web site: requests under the folder are forwarded without it (authentication
// included), the server's absolute hrefs and redirects get the folder in front, and everything
// outside the folder is 404.
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "dav/http_transport.hpp"
#include "relay.hpp"
#include "scripted_http_server.hpp"
#include "text/text.hpp"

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

    ScriptedReply reply = relay_request(*transport_, upstream_root_ + request.target.substr(folder_.size()), request);
    for (auto& [name, value] : reply.headers) {
      if (tasks_core::ascii_iequals(name, "Location") && value.rfind(server_path_, 0) == 0) value = folder_ + value;
    }
    // Every href the server writes is an absolute path below its own: put the folder in front.
    const std::regex href("(<([A-Za-z][A-Za-z0-9._-]*:)?href>\\s*)" + escaped(server_path_));
    reply.body = std::regex_replace(reply.body, href, "$1" + folder_ + server_path_);
    return reply;
  }

  static std::string escaped(const std::string& text) {
    static const std::regex special("[.^$|()\\[\\]{}*+?\\\\]");
    return std::regex_replace(text, special, "\\$&");
  }

  std::string upstream_root_;
  std::string folder_;
  std::string server_path_;
  std::unique_ptr<tasks_core::HttpTransport> transport_;
  std::unique_ptr<tasks_core::test::ScriptedHttpServer> server_;  // last: stops before what it uses goes
};

}  // namespace quorvel::test
