/*
 * Runs a loopback HTTP/1.1 server for tests. The constructor can build a self-signed TLS context,
 * then opens a listener on a port the kernel picks and starts an accept thread. Each accepted
 * connection gets its own thread, which reads requests, records them, asks the handler for a reply
 * and writes that reply in the form its action picks. The listening socket, open sockets, request
 * log and threads are shared behind mutex_, while stopping_ is read without it. set_refusing
 * pauses the accept loop through listen_cv_ and later reopens the same port, and stop shuts every
 * socket down and joins all threads.
 */
#include "scripted_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

#include <stdexcept>

namespace tasks_core::test {

// A socket, with or without TLS on top.
struct ScriptedHttpServer::Stream {
  int fd = -1;
  SSL* ssl = nullptr;
  long read(char* buffer, std::size_t size) {
    if (ssl) {
      const int n = SSL_read(ssl, buffer, static_cast<int>(size));
      // SSL_read's zero and negative results both become -1, so callers treat a closed stream and
      // an error alike.
      return n > 0 ? n : -1;
    }
    const ssize_t n = ::recv(fd, buffer, size, 0);
    return n > 0 ? static_cast<long>(n) : -1;
  }
  bool write(std::string_view data) {
    while (!data.empty()) {
      long n = 0;
      if (ssl) {
        n = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
      } else {
        // MSG_NOSIGNAL keeps a peer that has hung up from raising SIGPIPE on a plain socket. TLS
        // writes cannot pass that flag, which is why the constructor ignores the signal.
        n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      }
      // A partial write leaves the rest in data for the next pass; a zero or negative count gives
      // up on the whole write.
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
};

ScriptedHttpServer::ScriptedHttpServer(Handler handler, bool tls) : handler_(std::move(handler)) {
  if (tls) {
    // A client that hangs up while the server writes must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    setup_tls();
  }
  // Port 0 lets the kernel choose; open_listener stores the chosen port in port_ for
  // set_refusing(false) to reuse.
  listen_fd_ = open_listener(0);
  accept_thread_ = std::thread([this] { accept_loop(); });
}

int ScriptedHttpServer::open_listener(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // Reads back the port the kernel chose when 0 was asked for.
  port_ = ntohs(address.sin_port);
  return fd;
}

void ScriptedHttpServer::set_refusing(bool refusing) {
  std::unique_lock<std::mutex> lock(mutex_);
  // With no change to make, or a stopping server, it returns at once instead of waiting for a
  // pause that will not come.
  if (refusing == refusing_ || stopping_) return;
  refusing_ = refusing;
  if (refusing) {
    ::shutdown(listen_fd_, SHUT_RDWR);  // wakes the accept loop, which pauses
    // The wait releases the lock until the accept loop reports itself paused. Only then is the
    // listener closed, so the loop is not blocked in accept on a descriptor being closed.
    listen_cv_.wait(lock, [this] { return accept_paused_ || stopping_; });
    if (stopping_) return;
    ::close(listen_fd_);
    listen_fd_ = -1;
    // Connections are shut down, not closed: each connection thread closes its own descriptor in
    // finish, which also removes it from open_fds_.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    stall_cv_.notify_all();
    return;
  }
  // The accept loop is still waiting in listen_cv_, so it picks up the new listen_fd_ once
  // accept_paused_ is cleared.
  listen_fd_ = open_listener(port_);
  accept_paused_ = false;
  listen_cv_.notify_all();
}

void ScriptedHttpServer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The exchange makes stop run once, so the destructor's call after an explicit stop returns
    // here.
    if (stopping_.exchange(true)) return;
    if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  listen_cv_.notify_all();
  stall_cv_.notify_all();
  // The accept thread is joined first because until it returns it can still add connection
  // threads.
  if (accept_thread_.joinable()) accept_thread_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads are swapped out under the lock and joined without it, since finish in each
    // connection thread takes mutex_.
    threads.swap(connection_threads_);
  }
  for (auto& t : threads) t.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  // The context is freed only after every connection thread, which makes SSL objects from it, has
  // been joined.
  if (ssl_ctx_) SSL_CTX_free(ssl_ctx_);
  ssl_ctx_ = nullptr;
}

void ScriptedHttpServer::setup_tls() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // The certificate is valid from one hour before now to one hour after.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name: the certificate signs itself.
  X509_set_issuer_name(cert, name);
  // The address as a subject alternative name, so that a client trusting this certificate as its
  // authority verifies the host too.
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  const std::pair<const char*, const char*> extensions[] = {{"subjectAltName", "IP:127.0.0.1"},
                                                            {"basicConstraints", "critical,CA:TRUE"}};
  for (const auto& [extension, value] : extensions) {
    // An extension that cannot be built is left out.
    if (X509_EXTENSION* made = X509V3_EXT_nconf(nullptr, &context, extension, value)) {
      X509_add_ext(cert, made, -1);
      X509_EXTENSION_free(made);
    }
  }
  X509_sign(cert, key, EVP_sha256());
  if (BIO* out = BIO_new(BIO_s_mem())) {
    if (PEM_write_bio_X509(out, cert) == 1) {
      char* data = nullptr;
      // The data points into the BIO's own buffer, so it is copied before BIO_free.
      const long length = BIO_get_mem_data(out, &data);
      if (length > 0) certificate_pem_.assign(data, static_cast<std::size_t>(length));
    }
    BIO_free(out);
  }
  ssl_ctx_ = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ssl_ctx_, cert);
  SSL_CTX_use_PrivateKey(ssl_ctx_, key);
  // The context keeps its own references to certificate and key, so the local ones are released
  // here.
  X509_free(cert);
  EVP_PKEY_free(key);
}

void ScriptedHttpServer::accept_loop() {
  while (!stopping_) {
    int listener = -1;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Read under the lock because set_refusing replaces listen_fd_.
      listener = listen_fd_;
    }
    // Fails once stop or set_refusing shuts the listener down; a failure while neither is in
    // effect just retries.
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      std::unique_lock<std::mutex> lock(mutex_);
      if (refusing_) {
        // Not listening until set_refusing(false) opens the port again.
        accept_paused_ = true;
        listen_cv_.notify_all();
        // Stays here until set_refusing(false) has opened the port again or the server stops.
        listen_cv_.wait(lock, [this] { return !accept_paused_ || stopping_; });
        if (stopping_) return;
      }
      continue;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The lock is held until the thread is recorded, so stop cannot swap the thread list out in
    // between.
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_fds_.insert(fd);
    const int number = ++connections_;
    connection_threads_.emplace_back([this, fd, number] { serve(fd, number); });
  }
}

void ScriptedHttpServer::serve(int fd, int number) {
  Stream stream{fd, nullptr};
  if (ssl_ctx_) {
    stream.ssl = SSL_new(ssl_ctx_);
    SSL_set_fd(stream.ssl, fd);
    if (SSL_accept(stream.ssl) != 1) {
      finish(stream);
      return;
    }
  }
  std::string buffer;
  char chunk[16384];
  // One connection carries request after request until the client leaves, a reply closes it or the
  // server stops.
  while (!stopping_) {
    // Read one request: header block, then a body of Content-Length bytes.
    std::size_t header_end;
    // Bytes read past an earlier request stay in buffer and count toward this one.
    while ((header_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const long n = stream.read(chunk, sizeof chunk);
      if (n <= 0) return finish(stream);
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    ServedRequest request;
    request.connection = number;
    std::size_t content_length = 0;
    {
      std::string_view head(buffer.data(), header_end);
      const auto line_end = head.find("\r\n");
      std::string_view request_line = head.substr(0, line_end);
      const auto first_space = request_line.find(' ');
      const auto second_space = request_line.find(' ', first_space + 1);
      request.method = std::string(request_line.substr(0, first_space));
      // For "GET /a?b HTTP/1.1", first_space is 3 and second_space 8, giving substr(4, 4) =
      // "/a?b".
      request.target = std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
      // A head with no CRLF is only a request line and has no headers.
      std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
      while (pos < head.size()) {
        auto next = head.find("\r\n", pos);
        if (next == std::string_view::npos) next = head.size();
        std::string_view line = head.substr(pos, next - pos);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
          std::string_view value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
          request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
          // The name is compared without regard to case; with several Content-Length headers the
          // last one counts.
          if (ascii_iequals(line.substr(0, colon), "Content-Length")) content_length = std::stoul(std::string(value));
        }
        pos = next + 2;
      }
    }
    // The extra 4 skips the blank line that ends the head.
    buffer.erase(0, header_end + 4);
    while (buffer.size() < content_length) {
      const long n = stream.read(chunk, sizeof chunk);
      if (n <= 0) return finish(stream);
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    request.body = buffer.substr(0, content_length);
    // Bytes past the body are kept for the next request on this connection.
    buffer.erase(0, content_length);

    Handler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      // The handler is copied so it runs without the lock: set_handler may replace it meanwhile,
      // and it may call requests().
      handler = handler_;
    }
    const ScriptedReply reply = handler(request);
    switch (reply.action) {
      case ScriptedReply::Action::Close:
        return finish(stream);
      case ScriptedReply::Action::Stall: {
        std::unique_lock<std::mutex> lock(mutex_);
        // Stall waits until stop sets stopping_.
        stall_cv_.wait(lock, [this] { return stopping_.load(); });
        lock.unlock();
        return finish(stream);
      }
      case ScriptedReply::Action::Raw:
        // Raw ignores status, reason and headers.
        stream.write(reply.body);
        return finish(stream);
      case ScriptedReply::Action::Endless: {
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        for (const auto& [n, v] : reply.headers) head += n + ": " + v + "\r\n";
        head += "Transfer-Encoding: chunked\r\n\r\n";
        char size[32];
        // Chunk size is hex: a body of 26 bytes gives "1a\r\n".
        std::snprintf(size, sizeof size, "%zx\r\n", reply.body.size());
        const std::string chunk = size + reply.body + "\r\n";
        // An empty body would be a zero-size chunk, which ends a chunked body, so nothing at all
        // is sent.
        if (!reply.body.empty() && stream.write(head)) {
          // Repeats the same chunk until a write fails or the server stops.
          while (!stopping_.load() && stream.write(chunk)) {
          }
        }
        return finish(stream);
      }
      case ScriptedReply::Action::Truncate:
      case ScriptedReply::Action::StallAfterBody:
      case ScriptedReply::Action::Trickle:
      case ScriptedReply::Action::Answer:
        break;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    bool has_length = false;
    for (const auto& [n, v] : reply.headers) {
      out += n + ": " + v + "\r\n";
      if (ascii_iequals(n, "Content-Length") || ascii_iequals(n, "Transfer-Encoding")) has_length = true;
    }
    const bool truncate =
        reply.action == ScriptedReply::Action::Truncate || reply.action == ScriptedReply::Action::StallAfterBody;
    // 1xx, 204 and 304 answers carry no body, so no Content-Length is added for them.
    if (!has_length && reply.status != 304 && reply.status != 204 && !(reply.status >= 100 && reply.status < 200)) {
      // Truncate and StallAfterBody announce 100 bytes more than sent: a 10-byte body gives
      // Content-Length 110.
      out += "Content-Length: " + std::to_string(reply.body.size() + (truncate ? 100 : 0)) + "\r\n";
    }
    out += "\r\n";
    if (reply.action == ScriptedReply::Action::Trickle) {
      if (!stream.write(out)) return finish(stream);
      // Rounds up: 10 bytes give pieces of 3, 3, 3 and 1; an empty body sends no pieces.
      const std::size_t piece = (reply.body.size() + 3) / 4;
      for (std::size_t at = 0; at < reply.body.size(); at += piece) {
        std::this_thread::sleep_for(reply.pause);
        if (!stream.write(reply.body.substr(at, piece))) return finish(stream);
      }
      // A trickled answer keeps the connection open for the next request.
      continue;
    }
    // The body goes out on its own: a copy of a body of tens of megabytes behind the head would
    // cost a busy machine seconds for each answer.
    if (!stream.write(out) || !stream.write(reply.body)) return finish(stream);
    if (reply.action == ScriptedReply::Action::StallAfterBody) {
      std::unique_lock<std::mutex> lock(mutex_);
      stall_cv_.wait(lock, [this] { return stopping_.load(); });
      lock.unlock();
      return finish(stream);
    }
    // Truncate closes after sending, leaving the client short of announced bytes.
    if (truncate) return finish(stream);
  }
  // Reached when stopping_ is set between requests.
  finish(stream);
}

void ScriptedHttpServer::finish(Stream& stream) {
  if (stream.ssl) {
    SSL_shutdown(stream.ssl);
    // The TLS state is freed before its socket is closed.
    SSL_free(stream.ssl);
    stream.ssl = nullptr;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Removed under the lock so stop and set_refusing do not shut down a descriptor that is already
  // closed or reused.
  open_fds_.erase(stream.fd);
  ::close(stream.fd);
}

}  // namespace tasks_core::test
