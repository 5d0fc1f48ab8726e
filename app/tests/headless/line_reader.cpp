/*
 * Reads standard input in chunks on the GLib default main context, cuts the bytes at each newline,
 * and parses every non-blank line as JSON. An object goes to the first registered handler whose
 * key it holds, in the order handlers were added, and text handlers receive the raw line rather
 * than the parsed value. Anything else goes to on_error, and on_end runs when reading ends or
 * fails.
 */
#include "line_reader.hpp"

#include <unistd.h>

#include <cerrno>

#include <glib-unix.h>
#include <glib.h>

namespace quorvel::headless {

LineReader::LineReader(std::function<void(const std::string&)> on_error, std::function<void()> on_end)
    : on_error_(std::move(on_error)), on_end_(std::move(on_end)) {}

LineReader::~LineReader() {
  // The source is removed only while still installed; on_readable sets source_ to 0 when it
  // removes itself.
  if (source_ != 0) g_source_remove(source_);
}

void LineReader::on(std::string key, Handler handler) {
  // Both handler kinds are wrapped into one signature taking the parsed value and the raw text, so
  // handle() can try them in a single list.
  handlers_.emplace_back(std::move(key), [handler = std::move(handler)](const nlohmann::json& line,
                                                                        const std::string&) { handler(line); });
}

void LineReader::on_text(std::string key, TextHandler handler) {
  handlers_.emplace_back(std::move(key), [handler = std::move(handler)](const nlohmann::json&,
                                                                        const std::string& text) { handler(text); });
}

void LineReader::start() {
  source_ = g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                          reinterpret_cast<GUnixFDSourceFunc>(&LineReader::on_readable), this);
}

void LineReader::handle(const std::string& line) {
  // Lines holding only spaces, tabs or carriage returns are skipped without an error.
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  // The non-throwing parse marks bad input as discarded instead of raising an exception.
  const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    on_error_("not a JSON object: " + line);
    return;
  }
  for (const auto& [key, handler] : handlers_) {
    if (value.contains(key)) {
      handler(value, line);
      return;
    }
  }
  on_error_("no known key in: " + line);
}

int LineReader::on_readable(int fd, unsigned /*condition*/, void* data) {
  auto* self = static_cast<LineReader*>(data);
  char chunk[4096];
  const ssize_t got = ::read(fd, chunk, sizeof chunk);
  // An interrupted or would-block read keeps the watch and waits for the next wake-up.
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
  if (got <= 0) {
    // At end of input a final line without a newline is still handled before on_end runs.
    if (!self->buffer_.empty()) self->handle(std::exchange(self->buffer_, {}));
    self->source_ = 0;
    self->on_end_();
    return G_SOURCE_REMOVE;
  }
  // A chunk may hold several lines or only part of one; whatever follows the last newline stays
  // buffered for the next read.
  self->buffer_.append(chunk, static_cast<std::size_t>(got));
  std::size_t newline;
  while ((newline = self->buffer_.find('\n')) != std::string::npos) {
    std::string line = self->buffer_.substr(0, newline);
    self->buffer_.erase(0, newline + 1);
    self->handle(line);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace quorvel::headless
