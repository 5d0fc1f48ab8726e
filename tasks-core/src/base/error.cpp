/*
 * Turns ModelError and CoreError values into the texts the user reads. Each message embeds the
 * error's carried text, shortened to the character limit, and the Model kind hands its nested
 * error to model_error_message.
 */
#include "base/error.hpp"

#include "text/shortened.hpp"

namespace tasks_core {

namespace {
// Example address shown when sign-in finds no CalDAV service.
constexpr const char* kNoServiceExample = "https://baikal.example.com/dav.php";
// The most characters of a carried text a message repeats: texts may quote what a server or a
// caller sent, which can be megabytes.
constexpr std::size_t kMessageDetailCharacters = 1000;
}  // namespace

std::string model_error_message(const ModelError& error) {
  // Shortened once up front, so every message that quotes the text is bounded by the same limit.
  const std::string text = shortened(error.text, kMessageDetailCharacters);
  switch (error.kind) {
    case ModelError::Kind::InvalidIcal:
      return "invalid iCalendar data: " + text;
    case ModelError::Kind::NoTask:
      return "the calendar object does not contain a task";
    case ModelError::Kind::InvalidDate:
      return "invalid date '" + text + "'";
  }
  // Reached only for a kind value outside the enumerators, such as one cast from a stored byte.
  return "the calendar object does not contain a task";
}

std::string core_error_message(const CoreError& error) {
  const std::string text = shortened(error.text, kMessageDetailCharacters);
  using K = CoreError::Kind;
  switch (error.kind) {
    case K::Network:
      return "Can't reach the server (" + text + ")";
    case K::Tls:
      return "The server's TLS certificate isn't trusted (" + text +
             "). Add your certificate authority to the system's trusted certificates, or enable "
             "\u201CAccept invalid TLS certificates\u201D under Advanced.";
    case K::Auth:
      return "The server rejected the username or password";
    case K::NoService:
      return std::string("No CalDAV service was found at this address. Try the full URL of Baikal's dav.php, e.g. ") +
             kNoServiceExample;
    case K::Http:
      // The status is printed as a decimal number: http(404, "Not Found") reads "The server
      // returned an error (404): Not Found".
      return "The server returned an error (" + std::to_string(error.status) + "): " + text;
    case K::Unexpected:
      return "Unexpected server response: " + text;
    case K::Invalid:
    case K::NotFound:
    case K::Internal:
      // For these kinds the carried text is the whole message, shown with no prefix.
      return text;
    case K::Model:
      return model_error_message(error.model);
    case K::Storage:
      return "Could not save local data: " + text;
  }
  // Reached only for a kind outside the enumerators.
  return text;
}

}  // namespace tasks_core
