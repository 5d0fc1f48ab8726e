/*
 * Answers the events command. It reads two ISO dates, checks that they make a range of at most 62
 * days, and sends each event calendar of the signed-in account a CalDAV REPORT whose query has the
 * server expand recurrences within the range. The returned iCalendar objects become CalEvents,
 * which are sorted and stored in the store's event cache keyed by the two input texts exactly as
 * given. When there is no connection, the calendar listing fails, an href does not resolve, or a
 * report fails with a network or auth error, it answers the cached events of the same two texts,
 * with the error text (none when not signed in).
 */
#include "commands/event_commands.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <date/date.h>

#include "base/log.hpp"
#include "dates/dates.hpp"
#include "dav/calendar_records.hpp"
#include "dav/requests.hpp"
#include "ical/ical.hpp"
#include "json/json_strict.hpp"
#include "session/connection.hpp"
#include "store/store.hpp"
#include "sync/cache_save.hpp"

namespace quorvel::commands {

namespace {

using tasks_core::CalEvent;
using tasks_core::CoreError;
using tasks_core::Instant;

constexpr std::string_view kEventsTarget = "tasks_core::events";

tasks_core::Result<Instant> read_instant(const std::string& text) {
  const std::optional<tasks_core::DateValue> value = tasks_core::parse_iso_date(text);
  // A text that does not parse is refused with the text quoted; it never reaches the cache lookup.
  if (!value) return CoreError::invalid("invalid date '" + text + "'");
  return tasks_core::date_to_utc(*value);
}

// `from` strictly before `to`, and at most 62 days between them to the nanosecond.
bool acceptable_range(Instant from, Instant to) {
  if (!(from < to)) return false;
  std::int64_t seconds = to.seconds - from.seconds;
  std::int64_t nanos = static_cast<std::int64_t>(to.nanos) - static_cast<std::int64_t>(from.nanos);
  // Borrow a second when the nanosecond part goes negative. Example: from 0 s + 0.5e9 ns to
  // 5,356,800 s + 0.4e9 ns gives 5,356,799 s + 0.9e9 ns, which is accepted; with 0.6e9 ns at the
  // end it gives 5,356,800 s + 0.1e9 ns, which is refused.
  if (nanos < 0) {
    seconds -= 1;
    nanos += 1'000'000'000;
  }
  return seconds < kMaxEventRangeSeconds || (seconds == kMaxEventRangeSeconds && nanos == 0);
}

// Compact UTC stamp with a trailing Z, the form the CalDAV time attributes take.
std::string stamp(Instant at) { return date::format("%Y%m%dT%H%M%SZ", at.sys_seconds()); }

// The calendar-query that asks for the VEVENTs overlapping the range, recurrences expanded.
std::string event_query(Instant from, Instant to) {
  // The same start and end serve both the expand element and the time-range filter.
  const std::string range = "start=\"" + stamp(from) + "\" end=\"" + stamp(to) + "\"";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">\n"
         "  <d:prop><c:calendar-data><c:expand " +
         range +
         "/></c:calendar-data></d:prop>\n"
         "  <c:filter>\n"
         "    <c:comp-filter name=\"VCALENDAR\">\n"
         "      <c:comp-filter name=\"VEVENT\"><c:time-range " +
         range +
         "/></c:comp-filter>\n"
         "    </c:comp-filter>\n"
         "  </c:filter>\n"
         "</c:calendar-query>";
}

// The cached entry of the range's two texts (or nothing), with `error` as the answer's error.
EventsResult cached_answer(const App& app, const std::string& from, const std::string& to,
                           std::optional<std::string> error) {
  tasks_core::CachedLookup cached;
  {
    // The store mutex is held only for the lookup and released before the result is built.
    auto store = app.state().store.lock();
    cached = tasks_core::lookup_cached_events(*store, from, to);
  }
  // For a range never fetched, the cache gives no events and no fetched_at; the error is passed
  // through either way.
  return {std::move(cached.events), std::move(cached.fetched_at), std::move(error)};
}

EventsResult cached_answer(const App& app, const std::string& from, const std::string& to, const CoreError& error) {
  return cached_answer(app, from, to, tasks_core::core_error_message(error));
}

}  // namespace

void sort_events(std::vector<CalEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const CalEvent& a, const CalEvent& b) {
    // When the all-day flags differ, the event whose flag is true sorts first.
    if (a.all_day != b.all_day) return a.all_day;
    if (a.start != b.start) return a.start < b.start;
    return a.title < b.title;
  });
}

Answer<EventsResult> get_events(const CommandContext& context, const std::string& from, const std::string& to) {
  const App& app = context.app;
  auto start = read_instant(from);
  // Unreadable dates and bad ranges are answered as errors, not from the cache.
  if (!start.ok()) return std::move(start).error();
  auto end = read_instant(to);
  if (!end.ok()) return std::move(end).error();
  if (!acceptable_range(*start, *end)) return CoreError::invalid(std::string(kInvalidRangeMessage));

  // Read once: a sign-out meanwhile does not change which account this fetch asks.
  const std::shared_ptr<const Connection> connection = current_connection(app.state());
  // Not signed in: the cached events are answered with no error.
  if (!connection) return cached_answer(app, from, to, std::nullopt);
  const tasks_core::DavClient& client = *connection->client;

  auto calendars = tasks_core::list_calendars(client, connection->home);
  if (!calendars.ok()) return cached_answer(app, from, to, calendars.error());

  const std::string query = event_query(*start, *end);
  std::vector<CalEvent> events;
  for (const tasks_core::RemoteCalendar& calendar : *calendars) {
    // Calendars that hold no events are not queried.
    if (!calendar.events) continue;
    auto url = connection->home.resolve(calendar.href);
    if (!url.ok()) {
      return cached_answer(app, from, to,
                           CoreError::unexpected("invalid href " + calendar.href + ": " + url.error().text));
    }
    auto responses = tasks_core::multistatus_request(client, "REPORT", *url, "1", query);
    if (!responses.ok()) {
      const CoreError& error = responses.error();
      // Network and auth failures end the whole fetch with the cache. Any other failure is logged
      // and skips only this calendar, and the rest are still collected and cached.
      if (error.is(CoreError::Kind::Network) || error.is(CoreError::Kind::Auth)) {
        return cached_answer(app, from, to, error);
      }
      tasks_core::log_warn(tasks_core::log_target::sync, "reading events of {} failed: {}", calendar.href,
                           tasks_core::core_error_message(error));
      continue;
    }
    for (const tasks_core::FetchedObject& object : tasks_core::calendar_data_items(*responses)) {
      auto root = tasks_core::parse_ical(object.ics);
      // An object that does not parse is skipped alone; the other objects of the report are still
      // used.
      if (!root.ok()) {
        tasks_core::log_warn(kEventsTarget, "skipping unreadable event {}", object.href);
        continue;
      }
      std::vector<CalEvent> found =
          tasks_core::events_from_objects(*root, object.href, calendar.href, calendar.color, *start, *end);
      events.insert(events.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
  }
  // Sorted before caching, so a later cached answer comes back in the same order.
  sort_events(events);

  {
    auto store = app.state().store.lock();
    // cache_events stores under the input texts; fetched_at is read back after it in a second lock
    // scope, so it is the stamp the cache recorded.
    tasks_core::cache_events(*store, from, to, events);
  }
  // The save is scheduled outside the store lock.
  schedule_save(app);
  std::optional<std::string> fetched_at;
  {
    auto store = app.state().store.lock();
    fetched_at = tasks_core::lookup_cached_events(*store, from, to).fetched_at;
  }
  return EventsResult{std::move(events), std::move(fetched_at), std::nullopt};
}

}  // namespace quorvel::commands
