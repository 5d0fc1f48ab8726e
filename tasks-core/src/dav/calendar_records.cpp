/*
 * Converts parsed multistatus responses into RemoteCalendar and FetchedObject records and
 * normalises hrefs and colours. remote_calendars keeps only responses whose resourcetype holds a
 * CalDAV calendar element and fills each record from its props. Those props give component
 * support, write privileges, a name (display name or last href segment), colour, order, and a ctag
 * that falls back to the sync-token. calendar_data_items takes the responses carrying
 * calendar-data, and href_path, href_key and server_color are standalone helpers.
 */
#include "dav/calendar_records.hpp"

#include <cstdint>
#include <limits>

#include "dav/request_bodies.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

namespace tasks_core {

namespace {

// A signed 64-bit decimal: an optional sign, then ASCII digits only, without overflow.
std::optional<std::int64_t> read_int64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number so that the smallest value fits.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Rejects the digit when value * 10 - digit would fall below kMin. Example:
    // "-9223372036854775808" reaches -922337203685477580 before the last 8, which equals (kMin +
    // 8) / 10, so it is accepted and gives kMin.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // Without a minus sign, kMin has no positive counterpart: "9223372036854775808" is rejected
    // here.
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

// A missing privilege set counts as writable. A present set is read-only unless some D:privilege
// grants write, all or write-content.
bool is_read_only(const std::vector<Element>& props) {
  const Element* privileges = child_element(props, kDavNamespace, "current-user-privilege-set");
  if (!privileges) return false;
  for (const Element& privilege : privileges->children) {
    if (!privilege.is(kDavNamespace, "privilege")) continue;
    for (const Element& granted : privilege.children) {
      if (granted.is(kDavNamespace, "write") || granted.is(kDavNamespace, "all") ||
          granted.is(kDavNamespace, "write-content")) {
        return false;
      }
    }
  }
  return true;
}

// Trailing slashes are removed first, so "/cal/work/" gives "work" and "/" gives an empty name.
std::string name_from_href(std::string_view href) {
  while (!href.empty() && href.back() == '/') href.remove_suffix(1);
  const auto slash = href.rfind('/');
  return std::string(slash == std::string_view::npos ? href : href.substr(slash + 1));
}

std::optional<std::string> calendar_color(const std::vector<Element>& props) {
  auto color = child_text(props, kAppleIcalNamespace, "calendar-color");
  if (!color) return std::nullopt;
  // Nine characters starting with "#" are cut to seven, so "#ff0000ff" becomes "#FF0000" after
  // upper-casing; other lengths are only upper-cased.
  if (color->size() == 9 && color->front() == '#') color->resize(7);  // drop the alpha pair
  return ascii_upper(*color);
}

std::optional<RemoteCalendar> remote_calendar_of(const MultistatusResponse& response) {
  const auto& props = response.props;
  const Element* type = child_element(props, kDavNamespace, "resourcetype");
  if (!type || !child_element(type->children, kCalDavNamespace, "calendar")) return std::nullopt;
  RemoteCalendar calendar;
  calendar.href = href_path(response.href);
  calendar.todo = supports_component(props, "VTODO");
  calendar.events = supports_component(props, "VEVENT");
  calendar.read_only = is_read_only(props);
  auto name = child_text(props, kDavNamespace, "displayname");
  calendar.name = name ? std::move(*name) : name_from_href(calendar.href);
  calendar.color = calendar_color(props);
  // An order that read_int64 rejects leaves calendar.order empty.
  if (auto order = child_text(props, kAppleIcalNamespace, "calendar-order")) calendar.order = read_int64(*order);
  calendar.ctag = child_text(props, kCalendarServerNamespace, "getctag");
  calendar.sync_token = child_text(props, kDavNamespace, "sync-token");
  // Servers without getctag use the sync-token as the change tag.
  if (!calendar.ctag) calendar.ctag = calendar.sync_token;
  return calendar;
}

}  // namespace

std::vector<RemoteCalendar> remote_calendars(const std::vector<MultistatusResponse>& responses) {
  std::vector<RemoteCalendar> calendars;
  for (const auto& response : responses) {
    if (auto calendar = remote_calendar_of(response)) calendars.push_back(std::move(*calendar));
  }
  return calendars;
}

// With no set every component is supported, but a set with no matching comp supports none.
bool supports_component(const std::vector<Element>& props, std::string_view component) {
  const Element* set = child_element(props, kCalDavNamespace, "supported-calendar-component-set");
  if (!set) return true;
  for (const Element& comp : set->children) {
    if (!comp.is(kCalDavNamespace, "comp")) continue;
    for (const auto& [name, value] : comp.attributes) {
      if (name != "name") continue;
      if (ascii_iequals(value, component)) return true;
      break;  // only the first "name" attribute counts
    }
  }
  return false;
}

std::vector<FetchedObject> calendar_data_items(const std::vector<MultistatusResponse>& responses) {
  std::vector<FetchedObject> objects;
  // reserve is an upper bound, since responses without calendar-data are skipped.
  objects.reserve(responses.size());
  for (const auto& response : responses) {
    const Element* data = child_element(response.props, kCalDavNamespace, "calendar-data");
    if (!data) continue;
    FetchedObject object;
    object.href = href_path(response.href);
    object.ics = data->text;
    object.etag = child_text(response.props, kDavNamespace, "getetag");
    objects.push_back(std::move(object));
  }
  return objects;
}

// When Url::parse fails, the href is returned exactly as given.
std::string href_path(std::string_view href) {
  auto url = Url::parse(href);
  if (!url.ok()) return std::string(href);
  return url->path();
}

// Example: "/a%20b/" becomes "/a b".
std::string href_key(std::string_view href) {
  std::string key = lossy_utf8(percent_decode(href));
  while (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

std::string server_color(std::string_view color) {
  const std::string_view trimmed = trim(color);
  // " #ff0000 " becomes "#FF0000FF". Any other text, a nine-character colour included, is returned
  // trimmed but not upper-cased.
  if (trimmed.size() == 7 && trimmed.front() == '#') return ascii_upper(trimmed) + "FF";
  return std::string(trimmed);
}

}  // namespace tasks_core
