// Fuzzes repeat rules: reading a rule and searching its next occurrence.
//
// Input layout: 10 bytes of dates, then the rule text (shorter inputs are padded with zeros).
//   byte 0     bits 0-1: anchor kind (date, floating, UTC); bits 2-4: local zone; bit 7: raw day
//   bytes 1-4  anchor day (little-endian int32): days since 1970-01-01, folded into the years 0 to
//              9999 unless bit 7 is set (then taken as is, and clamped by the date type)
//   bytes 5-7  anchor time of day in seconds (little-endian, modulo 86400)
//   bytes 8-9  the earliest allowed date as a signed day offset from the anchor's day
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "dates/dates.hpp"
#include "dates/recur.hpp"
#include "fuzz_check.hpp"

using namespace tasks_core;
namespace chr = std::chrono;

namespace {

constexpr std::size_t kHeader = 10;
constexpr std::array<const char*, 8> kZones = {
    "UTC",          "Europe/Berlin",      "America/New_York", "Australia/Lord_Howe",
    "Pacific/Apia", "Pacific/Kiritimati", "America/St_Johns", "Asia/Kathmandu"};

std::int64_t day_number(chr::year_month_day ymd) { return chr::sys_days{ymd}.time_since_epoch().count(); }

std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }

void check_iso_round_trip(std::string_view text) {
  const std::optional<DateValue> value = parse_iso_date(text);
  if (!value || value->nanos() != 0) return;
  const int year = static_cast<int>(value->ymd().year());
  if (year < 0 || year > 9999) return;  // written with a sign, which the reader does not take
  const std::optional<DateValue> again = parse_iso_date(date_to_iso(*value));
  FUZZ_CHECK(again && *again == *value, "an ISO date reads back from its own text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kHeader> header{};
  std::memcpy(header.data(), data, std::min(size, kHeader));
  const std::string_view text = size > kHeader
                                    ? std::string_view(reinterpret_cast<const char*>(data) + kHeader, size - kHeader)
                                    : std::string_view();

  ScopedLocalZone zone(kZones[(header[0] >> 2) & 7]);
  std::int32_t raw_day = 0;
  std::memcpy(&raw_day, header.data() + 1, 4);
  std::int64_t anchor_day = raw_day;
  if ((header[0] & 0x80) == 0) {
    const std::int64_t first = day_number(chr::year{0} / 1 / 1);
    const std::int64_t last = day_number(chr::year{9999} / 12 / 31);
    anchor_day = first + floor_mod(raw_day, last - first + 1);
  }
  const std::int64_t time_of_day = (header[5] | header[6] << 8 | header[7] << 16) % 86400;
  std::int16_t offset = 0;
  std::memcpy(&offset, header.data() + 8, 2);

  DateValue anchor;
  switch (header[0] & 3) {
    case 0:
      anchor = DateValue::whole_day(chr::local_days{chr::days{anchor_day}});
      break;
    case 1:
      anchor = DateValue::floating(chr::local_seconds{chr::seconds{anchor_day * 86400 + time_of_day}});
      break;
    default:
      anchor = DateValue::utc(Instant{anchor_day * 86400 + time_of_day, 0});
      break;
  }
  const chr::year_month_day anchor_date = local_date(anchor);
  const chr::year_month_day not_before{chr::sys_days{anchor_date} + chr::days{offset}};

  const std::optional<RecurrenceRule> rule = parse_rrule(text);
  const Result<std::optional<Occurrence>> searched = next_occurrence(text, anchor, not_before);
  FUZZ_CHECK(searched.ok() || searched.error().text == kNoNextDateMessage, "a search fails only by its allowance");
  const std::optional<Occurrence> next = searched.ok() ? *searched : std::nullopt;
  if (!rule) {
    FUZZ_CHECK(searched.ok() && !next, "an unreadable rule has no occurrence");
  } else {
    const std::optional<RecurrenceRule> counted = parse_rrule(rewrite_count(text, 7));
    FUZZ_CHECK(counted, "a readable rule stays readable with COUNT rewritten");
    FUZZ_CHECK(counted->count.has_value() == rule->count.has_value(), "rewriting COUNT adds none");
    const SplitRule split = split_from_completion(text);
    FUZZ_CHECK(split.from_completion <= rule->from_completion, "FROM=COMPLETION is only found where it is");
    FUZZ_CHECK(parse_rrule(split.rule), "a readable rule stays readable without FROM=COMPLETION");
  }
  if (next) {
    FUZZ_CHECK(next->value.kind() == anchor.kind(), "the occurrence keeps the anchor's kind");
    const chr::year_month_day found = local_date(next->value);
    FUZZ_CHECK(found >= not_before, "the occurrence is not before the earliest allowed date");
    FUZZ_CHECK(date_to_utc(next->value) > date_to_utc(anchor), "the occurrence comes after the anchor");
    // Its local date is normally later too, but a UTC anchor moved into a calendar day its zone
    // skipped entirely (Pacific/Apia on 2011-12-30) has that wall-clock time read as if it were UTC,
    // which lands later on the anchor's own local day.
    FUZZ_CHECK(found >= anchor_date, "the occurrence's local date is not before the anchor's");
    const std::optional<RecurrenceRule> kept = parse_rrule(next->rule_text);
    FUZZ_CHECK(kept, "the rule text to keep is readable");
    if (rule->count) {
      FUZZ_CHECK(kept->count && *kept->count >= 1 && *kept->count < *rule->count, "COUNT goes down");
    }
  }

  check_iso_round_trip(text);
  return 0;
}
