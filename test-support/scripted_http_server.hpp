// A scripted HTTP/1.1 server on loopback for the HTTP client tests: every request is recorded and
// answered by a test-supplied function; plain or TLS with a fresh self-signed certificate.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "text/text.hpp"

struct ssl_ctx_st;

namespace tasks_core::test {

struct ServedRequest {
  std::string method;
  std::string target;  // the request-target as sent, e.g. "/dav/x?y"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int connection = 0;  // which connection carried it (counts from 1)

  // The first value of a header, or none when the request has no such header.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
      if (ascii_iequals(n, name)) return v;
    }
    return std::nullopt;
  }
  bool has_header(std::string_view name) const { return header(name).has_value(); }
};

struct ScriptedReply {
  enum class Action : std::uint8_t {
    Answer,          // status line, headers, Content-Length and body
    Close,           // close the connection without answering
    Stall,           // never answer (until the server stops)
    Truncate,        // announce more body bytes than are sent, then close
    Raw,             // send `body` as it is, then close
    Trickle,         // answer like Answer, the body in four pieces with `pause` before each
    StallAfterBody,  // announce more body bytes than are sent, send `body`, then stall like Stall
    Endless,         // a chunked body of `body` as one chunk, over and over, until the client leaves
  };

  std::uint16_t status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Action action = Action::Answer;
  std::chrono::milliseconds pause{0};  // Trickle only

  static ScriptedReply answer(std::uint16_t status, std::vector<std::pair<std::string, std::string>> headers = {},
                              std::string body = {}) {
    ScriptedReply r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Status";
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
  }
  static ScriptedReply redirect(std::uint16_t status, std::string location) {
    return answer(status, {{"Location", std::move(location)}});
  }
  static ScriptedReply with(Action action, std::string body = {}) {
    ScriptedReply r;
    r.action = action;
    r.body = std::move(body);
    return r;
  }
};

class ScriptedHttpServer {
 public:
  using Handler = std::function<ScriptedReply(const ServedRequest&)>;

  explicit ScriptedHttpServer(Handler handler, bool tls = false);

  ~ScriptedHttpServer() { stop(); }
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  void stop();

  // While refusing, nothing listens on the port (a connection attempt is refused, as by a stopped
  // server) and every open connection is closed; afterwards the server listens on the same port
  // again. Returns once the change is in effect.
  void set_refusing(bool refusing);

  std::uint16_t port() const { return port_; }
  std::string origin() const {
    return std::string(ssl_ctx_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
  }
  std::string url(std::string_view path) const { return origin() + std::string(path); }
  // The TLS server's certificate (PEM), its own authority; empty for a plain server.
  const std::string& certificate_pem() const { return certificate_pem_; }

  std::vector<ServedRequest> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  std::size_t request_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
  }
  void clear_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
  }
  void set_handler(Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
  }
  int connection_count() const { return connections_.load(); }

 private:
  struct Stream;  // a socket, with or without TLS on top

  void setup_tls();
  void accept_loop();
  int open_listener(std::uint16_t port);
  void serve(int fd, int number);
  void finish(Stream& stream);

  Handler handler_;
  ssl_ctx_st* ssl_ctx_ = nullptr;  // SSL_CTX
  std::string certificate_pem_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable stall_cv_;
  std::condition_variable listen_cv_;
  bool refusing_ = false;
  bool accept_paused_ = false;
  std::set<int> open_fds_;
  std::vector<ServedRequest> requests_;
  std::vector<std::thread> connection_threads_;
  std::thread accept_thread_;
};

}  // namespace tasks_core::test
