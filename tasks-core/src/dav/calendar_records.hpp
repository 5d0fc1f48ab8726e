// Turning multistatus answers into calendar and object records, and the small rules every caller
// applies to hrefs and colours.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dav/records.hpp"
#include "dav/xml.hpp"

namespace tasks_core {

// One RemoteCalendar per response whose first D:resourcetype holds C:calendar, in document order.
std::vector<RemoteCalendar> remote_calendars(const std::vector<MultistatusResponse>& responses);

// Whether the properties announce the component (ignoring ASCII case); true when they hold no
// supported-calendar-component-set.
bool supports_component(const std::vector<Element>& props, std::string_view component);

// One FetchedObject per response that carries C:calendar-data, in order.
std::vector<FetchedObject> calendar_data_items(const std::vector<MultistatusResponse>& responses);

// The path of an absolute URL href (as the URL parser writes it, no query or fragment); any other
// href unchanged.
std::string href_path(std::string_view href);

// The comparison key of an href: percent-decoded, read as UTF-8 (invalid sequences become U+FFFD),
// without trailing "/".
std::string href_key(std::string_view href);

// The colour text to send in a calendar-color property: a trimmed "#rrggbb" becomes "#RRGGBBFF";
// any other trimmed text is returned as it is.
std::string server_color(std::string_view color);

}  // namespace tasks_core
