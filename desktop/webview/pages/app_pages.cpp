/*
 * Builds the app's own page URIs, tells them apart from any other URI, and extracts a URI's scheme
 * for the link and navigation checks.
 */
#include "pages/app_pages.hpp"

#include "text/text.hpp"

namespace quorvel {

std::string app_page_uri(std::string_view path) {
  return std::string(kAppScheme) + "://" + std::string(kAppHost) + std::string(path);
}

bool is_app_uri(std::string_view uri) {
  const std::string origin = std::string(kAppScheme) + "://" + std::string(kAppHost);
  if (!uri.starts_with(origin)) return false;
  const std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// Follows the scheme grammar: a letter, then letters, digits, '+', '-' or '.'. For example,
// "mailto:x" gives "mailto", while ":x" and "1a:x" give empty.
std::string uri_scheme(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = uri.substr(0, colon);
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(scheme.front())) return {};
  for (char c : scheme) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
  }
  return tasks_core::ascii_lower(scheme);
}

}  // namespace quorvel
