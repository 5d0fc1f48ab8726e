// The HTTP transport under the CalDAV client: one request, one answer over libcurl, with nothing
// automatic (no redirects, no authentication, http and https only) and pooled connections.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "base/version.hpp"

namespace tasks_core {

// Header fields in order; names compare ignoring ASCII case and a name may occur more than once.
class HttpHeaders {
 public:
  using Field = std::pair<std::string, std::string>;

  void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
  void clear() { fields_.clear(); }
  const std::vector<Field>& fields() const { return fields_; }
  std::vector<Field>& fields() { return fields_; }
  bool empty() const { return fields_.empty(); }

  // The values of every field with that name, in order.
  std::vector<std::string> values(std::string_view name) const;
  // The value of the first field with that name, or none.
  const std::string* first(std::string_view name) const;

 private:
  std::vector<Field> fields_;
};

// True for a method that may change what the server holds (anything but GET, HEAD, OPTIONS,
// PROPFIND, REPORT and TRACE). Such a request is never sent twice by the transport: it goes on a
// connection of its own, and a lost answer is the caller's failure to settle.
bool changes_server_state(std::string_view method);

// The program is closing and waits for no server: every request in flight ends within about a
// second, and every later one fails before anything is sent. Cannot be undone.
void abandon_all_requests();
bool requests_abandoned();

// True when the text consists only of visible ASCII characters (0x20 to 0x7E) and tabs.
bool is_visible_ascii(std::string_view text);

// The failure text of an answer whose header is too large to be read.
inline constexpr std::string_view kHeaderTooLargeMessage = "the server's answer has header fields too large to read";

// The most bytes of one answer body the transport keeps, counted after the body's content coding
// is undone (the library decodes gzip, deflate, zstd and brotli, layer after layer, before the
// bytes reach the transport): a small compressed answer cannot grow past it. The largest answers a
// real account gets are a list's names and tags, about 300 bytes a task (some 100,000 tasks fit),
// and multigets of 100 objects; a body that never ends stops here within a fraction of a second.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{32} * 1024 * 1024;

// The start of the failure text of an answer whose kept body went past its limit; the limit in
// bytes follows.
inline constexpr std::string_view kBodyTooLargePrefix = "the answer's body is larger than ";

// How the transport is configured; the defaults are the program's.
struct HttpSettings {
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{60'000};  // one request, answer body included; 0: none
  // A transfer that moves no byte for this long fails as timed out; 0: no such limit.
  std::chrono::seconds stall_timeout{0};
  std::chrono::seconds idle_connection_limit{90};
  bool verify_tls = true;
  // A file of trusted certificate authorities (PEM) used instead of the system's; empty: the system's.
  std::string ca_file;
  std::string user_agent = "Quorvel/" + std::string(kProgramVersion);
  // A guard against a misbehaving server: a kept body larger than this (decoded) fails the request.
  std::size_t max_body_bytes = kMaxAnswerBytes;
};

// One request as the transport sends it.
struct HttpRequest {
  std::string method;
  std::string url;  // absolute http(s) URL without user information or fragment
  HttpHeaders headers;
  std::optional<std::string_view> body;  // sent as is; the caller sets Content-Type
  // When set, a kept answer body is handed to it chunk by chunk as it arrives (decoded) instead of
  // being collected in HttpAnswer::body; the transport sets no size limit, the sink keeps its own
  // count; returning false stops the transfer.
  std::function<bool(std::string_view chunk)> body_sink;
  // A lower limit than the settings' max_body_bytes for this answer's kept body; 0: none.
  std::size_t max_body_bytes = 0;
};

// One answer. `body` holds the raw bytes when the body was kept, else it is empty.
struct HttpAnswer {
  std::uint16_t status = 0;
  HttpHeaders headers;
  std::string body;
  bool body_kept = false;
};

// Why a request got no usable answer.
struct TransportFailure {
  enum class Stage : std::uint8_t {
    Forming,      // the request could not be formed (invalid method or header, refused URL)
    Connecting,   // no connection: name resolution, refused, unreachable
    Tls,          // TLS handshake or certificate verification
    Exchanging,   // while the request was sent and its answer awaited
    ReadingBody,  // the answer's header was complete; reading its body failed
  };

  Stage stage = Stage::Forming;
  bool timed_out = false;
  // False when the request cannot have reached the server: no connection, a failed TLS handshake,
  // a request that could not be formed, or one whose writing failed before all of it was sent (a
  // server acts on no request it has not received whole). True when it may have been received
  // (written whole, its answer lost or cut short): only the server can tell what became of it.
  bool may_have_reached = false;
  int code = 0;             // the HTTP library's result code; 0 for a failure found before sending
  std::string message;      // the innermost cause, as the library or the system describes it
  std::string description;  // the full diagnostic: kind, URL and causes (for the debug log)
};

// Decides, once an answer's header is complete, whether its body is read (true) or drained
// unread (false).
using KeepBody = std::function<bool(std::uint16_t status, const HttpHeaders& headers)>;

// Checks a method and header fields before anything is sent: the method and every name must be
// HTTP tokens, and no value may hold CR, LF, NUL or another control character except tab.
std::optional<std::string> request_form_problem(std::string_view method, const HttpHeaders& headers);

class HttpTransport {
 public:
  // Fails with the library's reason when no transfer handle can be made.
  static Result<std::unique_ptr<HttpTransport>> create(HttpSettings settings);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  const HttpSettings& settings() const { return settings_; }

  // Sends one request and waits for its answer (blocking). Safe to call from several threads at
  // once: each call takes a transfer handle of its own from the pool, and a handle keeps its
  // connections open for the next call.
  std::variant<HttpAnswer, TransportFailure> perform(const HttpRequest& request, const KeepBody& keep_body) const;

 private:
  explicit HttpTransport(HttpSettings settings);
  void* take_handle() const;
  void give_back(void* handle) const;

  HttpSettings settings_;
  mutable std::mutex pool_mutex_;
  mutable std::vector<void*> idle_handles_;
};

}  // namespace tasks_core
