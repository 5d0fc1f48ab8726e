/*
 * Maps a file's extension to one of six MIME types, and a MIME type to its Content-Type header.
 * The HTML, JavaScript and CSS types get a UTF-8 charset.
 */
#include "pages/mime_types.hpp"

#include <array>
#include <utility>

#include "text/text.hpp"

namespace quorvel {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kTypes{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".woff2", "font/woff2"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kHeaders{{
    {"text/html", "text/html; charset=utf-8"},
    {"text/javascript", "text/javascript; charset=utf-8"},
    {"text/css", "text/css; charset=utf-8"},
}};

}  // namespace

// Only the last path segment is looked at, and the extension runs from its last dot. For example,
// "/a.b/x" has none, "/x.min.js" gives ".js", and "/.js" gives none because the dot is first.
std::optional<std::string_view> mime_type_for(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name.substr(dot);
  for (const auto& [ext, type] : kTypes) {
    if (tasks_core::ascii_iequals(extension, ext)) return type;
  }
  return std::nullopt;
}

std::string_view content_type_header(std::string_view mime_type) {
  for (const auto& [type, header] : kHeaders) {
    if (type == mime_type) return header;
  }
  // Types outside the table are returned unchanged, so binary types carry no charset.
  return mime_type;
}

}  // namespace quorvel
