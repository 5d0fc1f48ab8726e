// What the CalDAV requests hand to their callers: calendar collections, downloaded calendar
// objects, and the condition and outcome of a PUT or DELETE. Plain values, no HTTP client needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tasks_core {

// One calendar collection found in the calendar home.
struct RemoteCalendar {
  std::string href;                  // the collection's path, as the server gave it
  std::string name;                  // display name, else the last segment of `href`
  std::optional<std::string> color;  // "#RRGGBB" (letters upper case) or the server's text
  std::optional<std::int64_t> order;
  std::optional<std::string> ctag;  // getctag, else the sync token
  bool todo = true;                 // accepts VTODO components
  bool events = true;               // accepts VEVENT components
  bool read_only = false;
  // The collection's DAV:sync-token (RFC 6578), from which the changes since can be asked for.
  std::optional<std::string> sync_token;

  bool operator==(const RemoteCalendar&) const = default;
};

// One calendar object downloaded by a REPORT.
struct FetchedObject {
  std::string href;
  std::string ics;                  // the calendar data exactly as received
  std::optional<std::string> etag;  // with the quotes the server sent

  bool operator==(const FetchedObject&) const = default;
};

// The condition put on a PUT.
struct Precondition {
  enum class Kind : std::uint8_t { IfNoneMatch, IfMatch, Unconditional };

  Kind kind = Kind::Unconditional;
  std::string etag;  // IfMatch only: the entity tag exactly as stored

  static Precondition if_none_match() { return {Kind::IfNoneMatch, {}}; }
  static Precondition if_match(std::string etag) { return {Kind::IfMatch, std::move(etag)}; }
  static Precondition unconditional() { return {Kind::Unconditional, {}}; }

  bool operator==(const Precondition&) const = default;
};

// The result of a PUT or DELETE that the server answered in an expected way.
struct PutOutcome {
  enum class Kind : std::uint8_t {
    Stored,              // 200 to 299
    Gone,                // 404 or 410
    PreconditionFailed,  // 412
  };

  Kind kind = Kind::Stored;
  std::optional<std::string> etag;  // Stored only: the new entity tag, when the server gave one

  static PutOutcome stored(std::optional<std::string> etag) { return {Kind::Stored, std::move(etag)}; }
  static PutOutcome gone() { return {Kind::Gone, std::nullopt}; }
  static PutOutcome precondition_failed() { return {Kind::PreconditionFailed, std::nullopt}; }

  bool operator==(const PutOutcome&) const = default;
};

}  // namespace tasks_core
