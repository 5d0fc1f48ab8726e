/*
 * Decides which links a page may open: the input must parse as a URL with scheme http, https or
 * mailto, and a mailto link's query is cut down to the to, cc, bcc, subject and body fields.
 */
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
  // href() is the serialised form, so the text handed on is the normalised URL, not the raw input.
  return mailto_safe_fields(url->href());
}

std::string mailto_safe_fields(std::string_view link) {
  // Only the first seven characters are compared; a link shorter than that is returned as it is.
  if (tasks_core::ascii_lower(link.substr(0, 7)) != "mailto:") return std::string(link);
  const std::size_t question = link.find('?');
  if (question == std::string_view::npos) return std::string(link);
  const std::size_t hash = link.find('#', question);
  // The query runs from after '?' up to a '#' found after it. For
  // "mailto:a@b?subject=x&attach=y#f" it is "subject=x&attach=y", and the result is
  // "mailto:a@b?subject=x#f".
  const std::string_view query = link.substr(question + 1, hash == std::string_view::npos ? hash : hash - question - 1);
  std::string kept;
  std::size_t start = 0;
  // Using <= also visits an empty last field, and the loop stops once start passes the end.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view field = query.substr(start, end - start);
    // The name is the part before '=', or the whole field when it has none.
    const std::string name = tasks_core::ascii_lower(tasks_core::percent_decode(field.substr(0, field.find('='))));
    if (name == "to" || name == "cc" || name == "bcc" || name == "subject" || name == "body") {
      if (!kept.empty()) kept += '&';
      kept += field;
    }
    start = end + 1;
  }
  std::string out(link.substr(0, question));
  if (!kept.empty()) out += "?" + kept;
  if (hash != std::string_view::npos) out += link.substr(hash);
  return out;
}

}  // namespace quorvel
