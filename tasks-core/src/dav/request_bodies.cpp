/*
 * Builds the XML bodies that carry caller-supplied text. Each copies a fixed opening, passes the
 * variable part (an href, a UID or a sync token) through append_xml_escaped, then appends a fixed
 * closing. The escaper appends into an existing string, so it can write straight after an opening
 * already in the body.
 */
#include "dav/request_bodies.hpp"

namespace tasks_core {

void append_xml_escaped(std::string& out, std::string_view text) {
  // clean_from marks the start of the run not yet copied. For "a<b", at i=1 "a" is copied, then
  // "&lt;", and clean_from becomes 2; the final append adds "b".
  std::size_t clean_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view replacement;
    switch (text[i]) {
      case '&':
        replacement = "&amp;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '"':
        replacement = "&quot;";
        break;
      case '\'':
        replacement = "&apos;";
        break;
      // A literal CR would be turned into LF by the receiving parser's line-end handling, whereas
      // the character reference keeps it as CR.
      case '\r':
        replacement = "&#13;";
        break;
      default:
        // Ordinary characters skip the appends below and stay in the pending run, so a run without
        // escapes is copied in one append.
        continue;
    }
    out.append(text.substr(clean_from, i - clean_from));
    out.append(replacement);
    clean_from = i + 1;
  }
  out.append(text.substr(clean_from));
}

std::string multiget_body(const std::vector<std::string>& hrefs) {
  constexpr std::string_view kOpen = "  <d:href>";
  constexpr std::string_view kClose = "</d:href>\n";
  constexpr std::string_view kEnd = "</c:calendar-multiget>";
  std::size_t size = kMultigetPrefix.size() + kEnd.size();
  // The 8 spare bytes per href cover a couple of escapes (each "&" grows by 4 bytes), so most
  // bodies fit the reservation; more escapes only make the string regrow.
  for (const auto& href : hrefs) size += kOpen.size() + href.size() + kClose.size() + 8;
  std::string body;
  body.reserve(size);
  body.append(kMultigetPrefix);
  for (const auto& href : hrefs) {
    body.append(kOpen);
    append_xml_escaped(body, href);
    body.append(kClose);
  }
  body.append(kEnd);
  return body;
}

std::string uid_query_body(std::string_view uid) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
      "  <d:prop><d:getetag/><c:calendar-data/></d:prop>\n"
      "  <c:filter><c:comp-filter name=\"VCALENDAR\"><c:comp-filter name=\"VTODO\">"
      "<c:prop-filter name=\"UID\"><c:text-match collation=\"i;octet\">";
  append_xml_escaped(body, uid);
  body += "</c:text-match></c:prop-filter></c:comp-filter></c:comp-filter></c:filter>\n</c:calendar-query>";
  return body;
}

std::string sync_collection_body(std::string_view sync_token) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<d:sync-collection xmlns:d=\"DAV:\">\n"
      "  <d:sync-token>";
  append_xml_escaped(body, sync_token);
  body += "</d:sync-token>\n  <d:sync-level>1</d:sync-level>\n  <d:prop><d:getetag/></d:prop>\n</d:sync-collection>";
  return body;
}

}  // namespace tasks_core
