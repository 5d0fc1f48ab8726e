// Turning refused answers and transport failures into the core's error kinds.
#include "base/log.hpp"
#include "dav/client.hpp"
#include "dav/xml.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// Pairs a status code with the reason phrase that reason_phrase answers and that
// error_from_response falls back on.
struct Phrase {
  std::uint16_t status;
  std::string_view text;
};

// The table is in status order, but reason_phrase scans every entry, so the order is not relied
// on; a code absent here, such as 306 or 299, gets no phrase, and error_from_response then says
// "Unexpected response".
constexpr Phrase kPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// Every timed-out request gets exactly this text, and is_time_out recognises a timeout only by
// comparing with it, so it must not be changed in one place alone.
constexpr std::string_view kTimedOut = "the connection timed out";

}  // namespace

std::optional<std::string_view> reason_phrase(std::uint16_t status) {
  for (const auto& phrase : kPhrases) {
    if (phrase.status == status) return phrase.text;
  }
  return std::nullopt;
}

// Only the first direct child named "message" counts: with <error><message>
// </message><message>x</message></error> on a 403 the blank first one ends the search and the
// answer is "Forbidden". A body that does not parse as XML also falls through to the reason
// phrase.
CoreError error_from_response(const DavResponse& response) {
  if (response.status == 401) return CoreError::auth();
  if (auto tree = parse_xml_outline(response.body); tree.ok()) {
    for (const Element& child : tree->children) {
      if (child.name != "message") continue;
      const std::string_view message = trim(child.text);
      if (!message.empty()) return CoreError::http(response.status, std::string(message));
      break;  // only the first such child counts
    }
  }
  const auto phrase = reason_phrase(response.status);
  return CoreError::http(response.status, std::string(phrase.value_or("Unexpected response")));
}

// Both the kind and the exact text must match: a Network error with another text, or an Unexpected
// error with this text, is not a timeout.
bool is_time_out(const CoreError& error) { return error.is(CoreError::Kind::Network) && error.text == kTimedOut; }

// rfind with position 0 only looks at the start, so this is a starts-with test on
// kBodyTooLargePrefix.
bool is_answer_too_large(const CoreError& error) {
  return error.is(CoreError::Kind::Unexpected) && error.text.rfind(kBodyTooLargePrefix, 0) == 0;
}

namespace {

// The order of tests decides the kind: the TLS stage wins even over a timeout, then any timeout
// becomes the fixed timeout text, and only then does the stage choose Network (connecting,
// exchanging) or Unexpected (forming the request, reading the body).
CoreError error_kind_from_transport(const TransportFailure& failure) {
  // The detailed description goes only to the debug log; the error itself carries the shorter
  // message.
  log_debug(log_target::dav, "request failed: {}", failure.description);
  using Stage = TransportFailure::Stage;
  // TLS failures are recognised by the library's result code (handshake, certificate), never by
  // words in a message: a connection dropped during TLS input or output is a network failure.
  if (failure.stage == Stage::Tls) return CoreError::tls(failure.message);
  if (failure.timed_out) return CoreError::network(std::string(kTimedOut));
  switch (failure.stage) {
    case Stage::Connecting:
    case Stage::Exchanging:
      return CoreError::network(failure.message);
    case Stage::Forming:
    case Stage::ReadingBody:
    case Stage::Tls:
      break;
  }
  return CoreError::unexpected(failure.message);
}

}  // namespace

// not_sent is set after the kind is chosen, for every kind, as the inverse of may_have_reached.
CoreError error_from_transport(const TransportFailure& failure) {
  CoreError error = error_kind_from_transport(failure);
  error.not_sent = !failure.may_have_reached;
  return error;
}

}  // namespace tasks_core
