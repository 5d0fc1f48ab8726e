/*
 * Turns the multistatus answer of a PROPFIND Depth 1 into the collection's members, each classed
 * by the component parameter of its content type, and tells whether downloaded iCalendar text
 * holds a task. member_listing keeps the server's order, calls member_kind once per kept member
 * and gives up on the whole answer as soon as one member lacks an entity tag.
 */
#include "sync/member_listing.hpp"

#include "dav/calendar_records.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// A response without a status counts as a success; only an explicit status outside 200-299 drops
// it.
bool is_success(const std::optional<std::uint16_t>& status) { return !status || (*status >= 200 && *status <= 299); }

// True when the first D:resourcetype holds an element (a collection, a calendar, ...).
bool is_collection(const std::vector<Element>& props) {
  const Element* type = child_element(props, kDavNamespace, "resourcetype");
  return type != nullptr && !type->children.empty();
}

std::string_view unquoted(std::string_view value) {
  value = trim_ascii(value);
  // Quotes come off only when both ends carry one, so a lone leading quote stays and the value
  // then fails to match VTODO.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return trim_ascii(value);
}

}  // namespace

MemberKind member_kind(std::optional<std::string_view> content_type) {
  if (!content_type) return MemberKind::Unknown;
  std::string_view rest = *content_type;
  std::size_t semicolon = rest.find(';');
  // Each pass steps past one semicolon and reads the parameter up to the next; parameters without
  // '=' or with another name are skipped, and the first component parameter decides. Example:
  // "text/calendar; charset=utf-8; component=vevent" skips charset and gives NotTask.
  while (semicolon != std::string_view::npos) {
    rest.remove_prefix(semicolon + 1);
    semicolon = rest.find(';');
    const std::string_view param = rest.substr(0, semicolon);
    const std::size_t equals = param.find('=');
    if (equals == std::string_view::npos) continue;
    if (!ascii_iequals(trim_ascii(param.substr(0, equals)), "component")) continue;
    return ascii_iequals(unquoted(param.substr(equals + 1)), "VTODO") ? MemberKind::Task : MemberKind::NotTask;
  }
  return MemberKind::Unknown;
}

std::optional<std::vector<ListedMember>> member_listing(const std::vector<MultistatusResponse>& responses,
                                                        const Url& collection) {
  const std::string collection_key = href_key(collection.path());
  std::vector<ListedMember> members;
  members.reserve(responses.size());
  for (const auto& response : responses) {
    if (!is_success(response.status)) continue;
    std::string href = href_path(response.href);
    // Both the collection's own entry and any nested collection are dropped before the entity tag
    // is checked, so their missing tags never reject the listing.
    if (href_key(href) == collection_key || is_collection(response.props)) continue;
    auto etag = child_text(response.props, kDavNamespace, "getetag");
    // One member without an entity tag makes the whole answer unusable as a listing.
    if (!etag) return std::nullopt;
    const auto content_type = child_text(response.props, kDavNamespace, "getcontenttype");
    members.push_back(
        ListedMember{std::move(href), std::move(etag),
                     member_kind(content_type ? std::optional<std::string_view>(*content_type) : std::nullopt)});
  }
  return members;
}

bool holds_vtodo(std::string_view ics) {
  std::size_t start = 0;
  while (start < ics.size()) {
    std::size_t end = ics.find('\n', start);
    if (end == std::string_view::npos) end = ics.size();
    // Lines are split at '\n' only; the trimmed line must equal BEGIN:VTODO apart from ASCII case.
    if (ascii_iequals(trim_ascii(ics.substr(start, end - start)), "BEGIN:VTODO")) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace tasks_core
