#include "dav/http_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

#include "text/text.hpp"

namespace tasks_core {

namespace {

constexpr std::size_t kMaxIdleHandles = 8;
// How much of a body that is not kept is drained to keep the connection; past it the transfer stops.
constexpr std::size_t kMaxDrainedBytes = std::size_t{1} << 20;
// A kept body of unknown length is gathered in pieces that double from the first size to the
// largest and are joined once it is complete: no piece is ever copied while the body grows, so a
// body refused at the limit has cost the limit, not the twice as much a growing buffer's last
// copy would.
constexpr std::size_t kFirstPieceBytes = std::size_t{16} << 10;
constexpr std::size_t kLargestPieceBytes = std::size_t{1} << 20;

constexpr std::string_view kAbandonedMessage = "the request was abandoned: the program is closing";

std::atomic<bool> abandoned{false};

// Called by the library while a transfer runs, about once a second even while nothing arrives.
int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return abandoned.load() ? 1 : 0; }

bool is_tchar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool is_token(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_tchar); }

bool is_valid_field_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
  });
}

std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string system_error_text(long error_number) {
  char buffer[256] = {};
  return ::strerror_r(static_cast<int>(error_number), buffer, sizeof buffer);
}

bool is_tls_code(CURLcode code) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

bool is_forming_code(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_FAILED_INIT:
    case CURLE_UNKNOWN_OPTION:
      return true;
    default:
      return false;
  }
}

bool is_connect_code(CURLcode code) {
  return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT;
}

// Whether a failed request may have reached the server, by the library's result code and by how
// much of the request was written (`written`: CURLINFO_REQUEST_SIZE, the bytes of request header
// sent, 0 before any):
// - never reached: CURLE_COULDNT_RESOLVE_HOST, COULDNT_RESOLVE_PROXY, COULDNT_CONNECT (refused, no
//   route, unreachable), every TLS handshake and certificate failure (is_tls_code), every failure to
//   form or start the request (is_forming_code, CURLE_OUT_OF_MEMORY), CURLE_SEND_ERROR (the writing
//   failed before the whole request was sent; a server acts only on a whole request), and
//   CURLE_OPERATION_TIMEDOUT while connecting (nothing written yet);
// - may have reached: CURLE_RECV_ERROR, GOT_NOTHING, PARTIAL_FILE, OPERATION_TIMEDOUT after the
//   request was written, an ending without a complete answer header (CURLE_OK), a stopped body
//   (WRITE_ERROR, ABORTED_BY_CALLBACK, FILESIZE_EXCEEDED), the HTTP/2 and HTTP/3 stream errors,
//   and any other code: the request was written, and only its answer failed.
bool may_have_reached(CURLcode code, long written) {
  if (is_connect_code(code) || is_tls_code(code) || is_forming_code(code)) return false;
  switch (code) {
    case CURLE_OUT_OF_MEMORY:
    case CURLE_SEND_ERROR:
      return false;
    case CURLE_OPERATION_TIMEDOUT:
      return written > 0;
    default:
      return true;
  }
}

// What the callbacks of one transfer share.
struct Transfer {
  CURL* handle = nullptr;
  const KeepBody* keep_body = nullptr;
  const std::function<bool(std::string_view)>* body_sink = nullptr;
  std::size_t max_body = 0;
  HttpAnswer answer;
  std::vector<std::string> pieces;  // the kept body so far, in order
  std::size_t kept_bytes = 0;
  bool headers_complete = false;
  bool keep = false;
  bool body_too_large = false;
  bool drain_stopped = false;
  bool callback_failed = false;
  bool sink_stopped = false;
  std::size_t drained = 0;

  void decide() {
    headers_complete = true;
    try {
      keep = *keep_body ? (*keep_body)(answer.status, answer.headers) : true;
    } catch (...) {
      keep = false;
      callback_failed = true;
    }
    answer.body_kept = keep;
  }

  void keep_bytes(std::string_view data) {
    kept_bytes += data.size();
    while (!data.empty()) {
      if (pieces.empty() || pieces.back().size() == pieces.back().capacity()) new_piece();
      std::string& piece = pieces.back();
      const std::size_t n = std::min(data.size(), piece.capacity() - piece.size());
      piece.append(data.substr(0, n));
      data.remove_prefix(n);
    }
  }

  // The kept body in one string; each piece is freed as soon as it is copied.
  std::string joined_body() {
    if (pieces.size() == 1) return std::move(pieces.front());
    std::string body;
    body.reserve(kept_bytes);
    for (std::string& piece : pieces) {
      body += piece;
      std::string().swap(piece);
    }
    return body;
  }

 private:
  void new_piece() {
    std::size_t size = kFirstPieceBytes;
    curl_off_t length = -1;
    if (pieces.empty() && curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0) {
      // The announced length (of the coded body: the decoded one may be longer) in one piece.
      size = std::min(static_cast<std::size_t>(length), max_body);
    } else if (!pieces.empty()) {
      size = std::min(pieces.back().capacity() * 2, kLargestPieceBytes);
    }
    pieces.emplace_back().reserve(std::max<std::size_t>(size, 1));
  }
};

std::optional<std::uint16_t> status_of_line(std::string_view line) {
  // "HTTP/1.1 200 OK" or "HTTP/2 200"
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(space + 1);
  if (rest.size() < 3) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(rest[i] - '0');
  }
  return static_cast<std::uint16_t>(value);
}

std::size_t on_header(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t total = size * count;
  std::string_view line(buffer, total);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
    // A new status line: an interim (1xx) answer came before, or this is the first one.
    t.answer.headers.clear();
    t.headers_complete = false;
    t.answer.status = status_of_line(line).value_or(0);
    return total;
  }
  if (t.headers_complete) return total;  // trailer fields are not kept
  if (line.empty()) {
    if (t.answer.status >= 200) t.decide();
    return total;
  }
  auto& fields = t.answer.headers.fields();
  if ((line.front() == ' ' || line.front() == '\t') && !fields.empty()) {
    // An obsolete folded continuation line belongs to the field before it.
    fields.back().second += ' ';
    fields.back().second += trim_ows(line);
    return total;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return total;
  t.answer.headers.add(std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1))));
  return total;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t total = size * count;
  if (!t.headers_complete) t.decide();
  if (t.callback_failed) return 0;
  if (!t.keep) {
    t.drained += total;
    if (t.drained > kMaxDrainedBytes) {
      t.drain_stopped = true;
      return 0;
    }
    return total;
  }
  if (t.body_sink && *t.body_sink) {
    bool go_on = false;
    try {
      go_on = (*t.body_sink)(std::string_view(data, total));
    } catch (...) {
      go_on = false;
    }
    if (!go_on) {
      t.sink_stopped = true;
      return 0;
    }
    return total;
  }
  // The bytes come decoded when the answer has a content coding: its expansion counts in full.
  if (total > t.max_body - t.kept_bytes) {
    t.body_too_large = true;
    return 0;
  }
  t.keep_bytes(std::string_view(data, total));
  return total;
}

// True when the transfer ended inside an answer's header because the header was too large: a
// field longer than the library's limit ends with its out-of-memory code, the whole header over
// its limit with a receive error that says so.
bool header_too_large(CURLcode code, std::string_view library_text, const Transfer& transfer) {
  if (transfer.headers_complete || transfer.answer.status == 0) return false;
  return code == CURLE_OUT_OF_MEMORY ||
         (code == CURLE_RECV_ERROR && library_text.rfind("Too large response headers", 0) == 0);
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool append(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

std::once_flag global_init_once;
CURLcode global_init_result = CURLE_OK;

TransportFailure forming_failure(std::string message, const HttpRequest& request) {
  TransportFailure f;
  f.stage = TransportFailure::Stage::Forming;
  f.message = message;
  f.description = "forming the request failed for " + request.method + " " + request.url + ": " + message;
  return f;
}

}  // namespace

std::vector<std::string> HttpHeaders::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : fields_) {
    if (ascii_iequals(n, name)) out.push_back(v);
  }
  return out;
}

const std::string* HttpHeaders::first(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (ascii_iequals(n, name)) return &v;
  }
  return nullptr;
}

void abandon_all_requests() { abandoned.store(true); }

bool requests_abandoned() { return abandoned.load(); }

bool changes_server_state(std::string_view method) {
  for (std::string_view safe : {"GET", "HEAD", "OPTIONS", "PROPFIND", "REPORT", "TRACE"}) {
    if (method == safe) return false;
  }
  return true;
}

bool is_visible_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

std::optional<std::string> request_form_problem(std::string_view method, const HttpHeaders& headers) {
  if (!is_token(method)) return std::string("invalid HTTP method");
  for (const auto& [name, value] : headers.fields()) {
    if (!is_token(name)) return std::string("invalid HTTP header name");
    if (!is_valid_field_value(value)) return "invalid HTTP header value for " + name;
  }
  return std::nullopt;
}

HttpTransport::HttpTransport(HttpSettings settings) : settings_(std::move(settings)) {}

HttpTransport::~HttpTransport() {
  for (void* handle : idle_handles_) curl_easy_cleanup(static_cast<CURL*>(handle));
}

Result<std::unique_ptr<HttpTransport>> HttpTransport::create(HttpSettings settings) {
  std::call_once(global_init_once, [] { global_init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global_init_result != CURLE_OK) return CoreError::internal(curl_easy_strerror(global_init_result));
  CURL* first = curl_easy_init();
  if (!first) return CoreError::internal("the HTTP library could not create a transfer handle");
  std::unique_ptr<HttpTransport> transport(new HttpTransport(std::move(settings)));
  transport->idle_handles_.push_back(first);
  return transport;
}

void* HttpTransport::take_handle() const {
  {
    std::lock_guard<std::mutex> lock(pool_mutex_);
    if (!idle_handles_.empty()) {
      void* handle = idle_handles_.back();
      idle_handles_.pop_back();
      return handle;
    }
  }
  return curl_easy_init();
}

void HttpTransport::give_back(void* handle) const {
  {
    std::lock_guard<std::mutex> lock(pool_mutex_);
    if (idle_handles_.size() < kMaxIdleHandles) {
      idle_handles_.push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(static_cast<CURL*>(handle));
}

std::variant<HttpAnswer, TransportFailure> HttpTransport::perform(const HttpRequest& request,
                                                                  const KeepBody& keep_body) const {
  if (auto problem = request_form_problem(request.method, request.headers)) {
    return forming_failure(*problem, request);
  }
  if (abandoned.load()) {
    TransportFailure failure;
    failure.stage = TransportFailure::Stage::Connecting;
    failure.message = std::string(kAbandonedMessage);
    failure.description = request.method + " " + request.url + ": " + failure.message;
    return failure;
  }
  HeaderList header_list;
  bool caller_sets_expect = false;
  for (const auto& [name, value] : request.headers.fields()) {
    if (ascii_iequals(name, "Expect")) caller_sets_expect = true;
    // An empty value is written "Name;": the library reads "Name:" as "remove this header".
    if (!header_list.append(value.empty() ? name + ";" : name + ": " + value)) {
      return forming_failure("out of memory", request);
    }
  }
  // No "Expect: 100-continue" round trip before a body.
  if (!caller_sets_expect && !header_list.append("Expect:")) return forming_failure("out of memory", request);

  CURL* handle = static_cast<CURL*>(take_handle());
  if (!handle) return forming_failure("the HTTP library could not create a transfer handle", request);
  struct Return {
    const HttpTransport* self;
    CURL* handle;
    ~Return() { self->give_back(handle); }
  } give_back_at_end{this, handle};
  curl_easy_reset(handle);  // keeps the handle's open connections

  Transfer transfer;
  transfer.handle = handle;
  transfer.keep_body = &keep_body;
  transfer.body_sink = &request.body_sink;
  transfer.max_body = request.max_body_bytes != 0 ? std::min(request.max_body_bytes, settings_.max_body_bytes)
                                                  : settings_.max_body_bytes;
  char error_buffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, settings_.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_timeout.count()));
  if (settings_.stall_timeout.count() > 0) {
    // Less than one byte a second over the whole period is a stall.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.stall_timeout.count()));
  }
  curl_easy_setopt(handle, CURLOPT_MAXAGE_CONN, static_cast<long>(settings_.idle_connection_limit.count()));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, settings_.verify_tls ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, settings_.verify_tls ? 2L : 0L);
  if (!settings_.ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, settings_.ca_file.c_str());
  // Every content coding the library decodes: a list's multistatus shrinks about tenfold. The
  // library hands on_body the decoded bytes a block at a time, so the body limit counts them, and
  // a refused block stops the decoding at once.
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.list);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  if (request.body) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
  } else if (request.method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  }
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (changes_server_state(request.method)) {
    // libcurl sends a request again by itself, on a fresh connection, when a reused connection dies
    // before any byte of the answer: the first copy may have been applied already. A request that
    // changes something goes alone on a connection of its own, so that a lost answer reaches the
    // caller as a failure, and the caller finds out from the server what happened.
    curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  }

  const CURLcode code = curl_easy_perform(handle);
  // The header list and the body live in this frame; nothing must point at them afterwards.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

  if (code == CURLE_OK && transfer.headers_complete && !transfer.callback_failed) {
    transfer.answer.body = transfer.joined_body();
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0 && status < 1000) {
      transfer.answer.status = static_cast<std::uint16_t>(status);
    }
    return std::move(transfer.answer);
  }
  // An answer whose body is not wanted stands even when draining that body failed.
  if (transfer.headers_complete && !transfer.keep && !transfer.callback_failed) {
    transfer.answer.body.clear();
    return std::move(transfer.answer);
  }

  TransportFailure failure;
  failure.code = static_cast<int>(code);
  long written = 0;
  if (curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &written) != CURLE_OK) written = 1;  // not known: perhaps
  // An answer header came (or a callback failed on one): the request was taken in whole.
  failure.may_have_reached = transfer.headers_complete || transfer.callback_failed || may_have_reached(code, written);
  long os_errno = 0;
  curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &os_errno);
  std::string library_text = error_buffer[0] != '\0' ? std::string(error_buffer) : curl_easy_strerror(code);
  while (!library_text.empty() && (library_text.back() == '\n' || library_text.back() == '\r')) library_text.pop_back();

  if (transfer.callback_failed) {
    failure.stage = TransportFailure::Stage::ReadingBody;
    failure.message = "the answer could not be handled";
  } else if (transfer.sink_stopped) {
    failure.stage = TransportFailure::Stage::ReadingBody;
    failure.message = "the answer's body could not be stored";
  } else if (transfer.body_too_large) {
    failure.stage = TransportFailure::Stage::ReadingBody;
    failure.message = std::string(kBodyTooLargePrefix) + std::to_string(transfer.max_body) + " bytes";
  } else if (header_too_large(code, library_text, transfer)) {
    // The server answered, with a header the library refuses to hold (one field over 100 KB, or
    // all of them over 300 KB): an answer that cannot be read, not a server out of reach.
    failure.stage = TransportFailure::Stage::ReadingBody;
    failure.message = std::string(kHeaderTooLargeMessage);
  } else if (code == CURLE_OK) {
    failure.stage = TransportFailure::Stage::Exchanging;  // ended without a complete answer header
    failure.message = "the server sent no complete answer";
  } else if (code == CURLE_ABORTED_BY_CALLBACK && abandoned.load()) {
    failure.stage =
        transfer.headers_complete ? TransportFailure::Stage::ReadingBody : TransportFailure::Stage::Exchanging;
    failure.message = std::string(kAbandonedMessage);
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    failure.timed_out = true;
    failure.stage =
        transfer.headers_complete ? TransportFailure::Stage::ReadingBody : TransportFailure::Stage::Exchanging;
    failure.message = curl_easy_strerror(code);
  } else if (is_tls_code(code)) {
    failure.stage = TransportFailure::Stage::Tls;
    failure.message = library_text;
  } else if (is_forming_code(code)) {
    failure.stage = TransportFailure::Stage::Forming;
    failure.message = library_text;
  } else if (is_connect_code(code)) {
    failure.stage = TransportFailure::Stage::Connecting;
    failure.message = (code == CURLE_COULDNT_CONNECT && os_errno != 0) ? system_error_text(os_errno) : library_text;
  } else {
    failure.stage =
        transfer.headers_complete ? TransportFailure::Stage::ReadingBody : TransportFailure::Stage::Exchanging;
    failure.message = library_text;
  }

  failure.description = std::string(curl_easy_strerror(code)) + " (code " + std::to_string(failure.code) + ") for " +
                        request.method + " " + request.url;
  if (!library_text.empty()) failure.description += ": " + library_text;
  if (os_errno != 0) failure.description += "; caused by: " + system_error_text(os_errno);
  if (failure.message != library_text && failure.message != system_error_text(os_errno)) {
    failure.description += "; " + failure.message;
  }
  return failure;
}

}  // namespace tasks_core
