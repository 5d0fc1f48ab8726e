#include "commands/link_target.hpp"

#include "text/text.hpp"
#include "url/url.hpp"

namespace quorvel {

tasks_core::Result<std::string> link_to_open(std::string_view input) {
  auto url = tasks_core::Url::parse(tasks_core::trim(input));
  if (!url.ok()) return tasks_core::CoreError::invalid(std::string(kInvalidLinkMessage));
  const std::string& scheme = url->scheme();
  if (scheme != "http" && scheme != "https" && scheme != "mailto") {
    return tasks_core::CoreError::invalid(std::string(kUnsupportedLinkMessage));
  }
  return url->href();
}

}  // namespace quorvel
