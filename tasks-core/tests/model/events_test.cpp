/*
 * Tests reading events from a parsed iCalendar object into CalEvent records, and the JSON form of
 * CalEvent. A fixture sets the local zone to Europe/Berlin and a one-day UTC range. Each case
 * wraps property lines into a VEVENT inside a VCALENDAR, runs events_from_objects, and flattens
 * the result with describe into one comparable string. The cases pin how start and end are chosen,
 * when events are dropped, how overlap with the range is judged, and which components count as
 * events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.hpp"
#include "json/json_strict.hpp"
#include "model/events.hpp"
#include "model/model_json.hpp"

using namespace tasks_core;

namespace {

// A text that does not parse fails the test and yields a default Instant, so the test keeps
// running.
Instant at(std::string_view rfc3339) {
  std::optional<Instant> i = parse_rfc3339(rfc3339);
  EXPECT_TRUE(i) << rfc3339;
  return i.value_or(Instant{});
}

// Wraps body with BEGIN:VCALENDAR, VERSION and END lines using CRLF ends. If parsing fails, the
// test is marked failed and an empty Component is returned.
Component calendar(const std::string& body) {
  const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + body + "END:VCALENDAR\r\n";
  Result<Component> root = parse_ical(text);
  EXPECT_TRUE(root.ok()) << text;
  return root.ok() ? *root : Component{};
}

// Every event gets UID e1. The expected ids come from the href and any RECURRENCE-ID, never from
// the UID.
std::string event_text(const std::string& lines) { return "BEGIN:VEVENT\r\nUID:e1\r\n" + lines + "END:VEVENT\r\n"; }

// "id | title | start | end | allDay/timed | location" for each event, or "" for none.
std::string describe(const std::vector<CalEvent>& events) {
  std::string out;
  for (const CalEvent& e : events) {
    if (!out.empty()) out += " ;; ";
    // An absent location prints as "-"; describe returns "" when there are no events.
    out += e.id + " | " + e.title + " | " + e.start + " | " + e.end + " | " + (e.all_day ? "all-day" : "timed") +
           " | " + e.location.value_or("-");
  }
  return out;
}

// Each test runs with the local zone set to Berlin. from_ and to_ cover 15 March 2024 in UTC.
class EventsTest : public ::testing::Test {
 protected:
  ScopedLocalZone zone_{"Europe/Berlin"};
  const Instant from_ = at("2024-03-15T00:00:00Z");
  const Instant to_ = at("2024-03-16T00:00:00Z");

  // The href is /cal/home/abc.ics, the calendar id is /cal/home/, and no colour is passed.
  std::string read(const std::string& body, Instant from, Instant to) {
    return describe(events_from_objects(calendar(body), "/cal/home/abc.ics", "/cal/home/", std::nullopt, from, to));
  }
  // The range runs from 2000 to 2100 so that it never hides an event in these rows.
  std::string read_one(const std::string& lines) {
    return read(event_text(lines), at("2000-01-01T00:00:00Z"), at("2100-01-01T00:00:00Z"));
  }
};

// The rows show which properties win. STATUS CANCELLED drops the event in any letter case, but not
// when a space precedes it, and only the first STATUS counts. An event needs a readable first
// DTSTART; a later good one does not rescue it. DTEND wins over DURATION unless DTEND is
// unreadable. An unreadable duration leaves the event with no length.
TEST_F(EventsTest, ReadsTheFieldsOfEachEvent) {
  const std::string href = "/cal/home/abc.ics";
  struct Case {
    std::string lines;
    std::string expected;
  };
  // All-day durations count whole days only: P2D adds two days, PT12H adds none and P1DT23H adds
  // one. A floating DTSTART is Berlin time, so 09:00 in March (CET) is 08:00Z. A RECURRENCE-ID
  // value is trimmed and appended to the id after '#', and a blank one adds nothing. The first
  // SUMMARY is used; when it is blank after unescaping it becomes Busy. A non-blank SUMMARY keeps
  // its spaces, and escaped commas and semicolons are unescaped.
  const std::vector<Case> cases = {
      {"STATUS:CANCELLED\r\nDTSTART:20240315T090000Z\r\n", ""},
      {"STATUS:cancelled\r\nDTSTART:20240315T090000Z\r\n", ""},
      {"STATUS: CANCELLED\r\nDTSTART:20240315T090000Z\r\n",
       href + " | Busy | 2024-03-15T09:00:00Z | 2024-03-15T09:00:00Z | timed | -"},
      {"STATUS:CONFIRMED\r\nSTATUS:CANCELLED\r\nDTSTART:20240315T090000Z\r\n",
       href + " | Busy | 2024-03-15T09:00:00Z | 2024-03-15T09:00:00Z | timed | -"},
      {"SUMMARY:No start\r\n", ""},
      {"DTSTART:garbage\r\n", ""},
      {"DTSTART:garbage\r\nDTSTART:20240315T090000Z\r\n", ""},
      {"DTSTART;VALUE=DATE:20240315\r\n", href + " | Busy | 2024-03-15 | 2024-03-16 | all-day | -"},
      {"DTSTART:20240315T090000Z\r\nDURATION:PT90M\r\n",
       href + " | Busy | 2024-03-15T09:00:00Z | 2024-03-15T10:30:00Z | timed | -"},
      {"DTSTART:20240315T090000Z\r\nDTEND:20240315T100000Z\r\nDURATION:PT90M\r\n",
       href + " | Busy | 2024-03-15T09:00:00Z | 2024-03-15T10:00:00Z | timed | -"},
      {"DTSTART:20240315T090000Z\r\nDTEND:soon\r\nDURATION:PT90M\r\n",
       href + " | Busy | 2024-03-15T09:00:00Z | 2024-03-15T10:30:00Z | timed | -"},
      {"DTSTART:20240315T090000Z\r\nDURATION:often\r\n",
       href + " | Busy | 2024-03-15T09:00:00Z | 2024-03-15T09:00:00Z | timed | -"},
      {"DTSTART;VALUE=DATE:20240315\r\nDURATION:P2D\r\n", href + " | Busy | 2024-03-15 | 2024-03-17 | all-day | -"},
      {"DTSTART;VALUE=DATE:20240315\r\nDURATION:PT12H\r\n", href + " | Busy | 2024-03-15 | 2024-03-15 | all-day | -"},
      {"DTSTART;VALUE=DATE:20240315\r\nDURATION:P1DT23H\r\n", href + " | Busy | 2024-03-15 | 2024-03-16 | all-day | -"},
      // An all-day event's end given as a time: its local date (Berlin), or the date of a floating time.
      {"DTSTART;VALUE=DATE:20240315\r\nDTEND:20240316T233000Z\r\n",
       href + " | Busy | 2024-03-15 | 2024-03-17 | all-day | -"},
      {"DTSTART;VALUE=DATE:20240315\r\nDTEND:20240316T233000\r\n",
       href + " | Busy | 2024-03-15 | 2024-03-16 | all-day | -"},
      // A timed start with a whole-day end: the end counts from local midnight.
      {"DTSTART:20240315T090000Z\r\nDTEND;VALUE=DATE:20240316\r\n",
       href + " | Busy | 2024-03-15T09:00:00Z | 2024-03-15T23:00:00Z | timed | -"},
      {"DTSTART;TZID=Europe/Berlin:20240315T090000\r\n",
       href + " | Busy | 2024-03-15T08:00:00Z | 2024-03-15T08:00:00Z | timed | -"},
      {"DTSTART:20240315T090000\r\nDURATION:PT1H\r\n",
       href + " | Busy | 2024-03-15T08:00:00Z | 2024-03-15T09:00:00Z | timed | -"},
      {"RECURRENCE-ID:20240105T100000Z\r\nDTSTART:20240105T100000Z\r\n",
       href + "#20240105T100000Z | Busy | 2024-01-05T10:00:00Z | 2024-01-05T10:00:00Z | timed | -"},
      {"RECURRENCE-ID;VALUE=DATE: 20240105 \r\nDTSTART;VALUE=DATE:20240105\r\n",
       href + "#20240105 | Busy | 2024-01-05 | 2024-01-06 | all-day | -"},
      {"RECURRENCE-ID: \r\nDTSTART;VALUE=DATE:20240105\r\n", href + " | Busy | 2024-01-05 | 2024-01-06 | all-day | -"},
      {"SUMMARY:  \r\nLOCATION:\r\nDTSTART;VALUE=DATE:20240315\r\n",
       href + " | Busy | 2024-03-15 | 2024-03-16 | all-day | -"},
      {"SUMMARY:\\n\r\nSUMMARY:Later\r\nDTSTART;VALUE=DATE:20240315\r\n",
       href + " | Busy | 2024-03-15 | 2024-03-16 | all-day | -"},
      {"SUMMARY: Lunch\\, with Bo \r\nLOCATION:Caf\xC3\xA9\\, Main St\\; 2\r\nDTSTART;VALUE=DATE:20240315\r\n",
       href + " |  Lunch, with Bo  | 2024-03-15 | 2024-03-16 | all-day | Caf\xC3\xA9, Main St; 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_one(c.lines), c.expected) << c.lines;
}

// An event is yielded when it overlaps the half-open range: it must start before to_ and end after
// from_, so an event that only touches either edge is left out. An event with no end, or with an
// end before its start, is treated as a point and yielded when from_ <= start < to_.
TEST_F(EventsTest, YieldsOnlyEventsOverlappingTheRange) {
  struct Case {
    const char* start;
    const char* end;  // nullptr: no end (an event without length)
    bool yielded;
  };
  const std::vector<Case> cases = {
      {"20240314T230000Z", "20240315T000000Z", false},  // ends as the range begins
      {"20240314T233000Z", "20240315T003000Z", true},
      {"20240315T233000Z", "20240316T000000Z", true},
      {"20240316T000000Z", "20240316T010000Z", false},  // begins as the range ends
      {"20240314T000000Z", "20240317T000000Z", true},   // covers the range
      {"20240316T000000Z", nullptr, false},
      {"20240315T000000Z", nullptr, true},
      {"20240315T120000Z", "20240315T110000Z", true},  // an end before the start: judged by its start
      {"20240314T120000Z", "20240315T110000Z", true},
      {"20240316T120000Z", "20240315T110000Z", false},
  };
  // Only whether any event came out is compared, which is why describe's empty string stands for
  // none.
  for (const Case& c : cases) {
    std::string lines = std::string("DTSTART:") + c.start + "\r\n";
    if (c.end) lines += std::string("DTEND:") + c.end + "\r\n";
    EXPECT_EQ(!read(event_text(lines), from_, to_).empty(), c.yielded) << lines;
  }

  // An all-day event runs from local midnight to local midnight (Berlin: 23:00 UTC the day before).
  const std::string day14 = event_text("DTSTART;VALUE=DATE:20240314\r\n");
  // The 14 March all-day event covers 13T23:00Z to 14T23:00Z. The range ending at 23:00 still
  // overlaps its last second, while the next two ranges only touch its end and its start.
  EXPECT_FALSE(read(day14, at("2024-03-14T22:59:59Z"), at("2024-03-14T23:00:00Z")).empty());
  EXPECT_TRUE(read(day14, at("2024-03-14T23:00:00Z"), at("2024-03-15T00:00:00Z")).empty());
  EXPECT_TRUE(read(day14, at("2024-03-13T22:00:00Z"), at("2024-03-13T23:00:00Z")).empty());
}

// A VEVENT nested inside a VTODO is not read. The component name matches in any case (vevent). A
// VEVENT without properties is dropped for lack of a start. Results follow text order rather than
// start time: Second starts first but comes second.
TEST_F(EventsTest, KeepsTheOrderOfTheTextAndReadsOnlyDirectEvents) {
  const std::string body =
      event_text("SUMMARY:First\r\nDTSTART:20240315T100000Z\r\n") +
      "BEGIN:VEVENT\r\nEND:VEVENT\r\n" +  // no property at all
      "BEGIN:VTODO\r\nBEGIN:VEVENT\r\nSUMMARY:Nested\r\nDTSTART:20240315T100000Z\r\nEND:VEVENT\r\n"
      "END:VTODO\r\n" +
      "BEGIN:vevent\r\nSUMMARY:Second\r\nDTSTART:20240315T080000Z\r\nEND:vevent\r\n" +
      event_text("SUMMARY:Third\r\nRECURRENCE-ID:20240315T090000Z\r\nDTSTART:20240315T090000Z\r\n");
  // The calendar id and colour passed in are copied to every event.
  std::vector<CalEvent> events =
      events_from_objects(calendar(body), "/c/x.ics", "/c/", std::string("#ff0000"), from_, to_);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].title, "First");
  EXPECT_EQ(events[1].title, "Second");
  EXPECT_EQ(events[2].title, "Third");
  EXPECT_EQ(events[2].id, "/c/x.ics#20240315T090000Z");
  for (const CalEvent& e : events) {
    EXPECT_EQ(e.calendar_id, "/c/");
    EXPECT_EQ(e.color, "#ff0000");
  }
}

// The JSON form has eight keys in a fixed order, with location and colour written as null when
// absent, and reading it back gives an equal record. When reading, location and colour may be left
// out and unknown keys are ignored. allDay is required, and errors name the offending key or, for
// a non-object, the struct.
TEST(CalEventJson, WritesEightKeysInOrderAndReadsThemBack) {
  CalEvent timed{"/c/a.ics#20240105T100000Z", "/c/", "Stand-up", "2024-01-05T10:00:00Z",
                 "2024-01-05T10:15:00Z",      false, "Room 1",   "#00ff00"};
  // Aggregate order: id, calendar id, title, start, end, all-day flag, location, colour.
  CalEvent all_day{"/c/b.ics", "/c/", "Busy", "2024-01-05", "2024-01-06", true, std::nullopt, std::nullopt};
  EXPECT_EQ(to_json_text(cal_event_to_json(timed)),
            "{\"id\":\"/c/a.ics#20240105T100000Z\",\"calendarId\":\"/c/\",\"title\":\"Stand-up\","
            "\"start\":\"2024-01-05T10:00:00Z\",\"end\":\"2024-01-05T10:15:00Z\",\"allDay\":false,"
            "\"location\":\"Room 1\",\"color\":\"#00ff00\"}");
  EXPECT_EQ(to_json_text(cal_event_to_json(all_day)),
            "{\"id\":\"/c/b.ics\",\"calendarId\":\"/c/\",\"title\":\"Busy\",\"start\":\"2024-01-05\","
            "\"end\":\"2024-01-06\",\"allDay\":true,\"location\":null,\"color\":null}");
  for (const CalEvent& e : {timed, all_day}) {
    Result<CalEvent> back = cal_event_from_json(cal_event_to_json(e));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, e);
  }

  // Errors are matched by substring, so each row names only the key or type the message must
  // contain.
  struct Case {
    const char* json;
    const char* error;  // nullptr: reads
  };
  const std::vector<Case> cases = {
      {R"({"id":"i","calendarId":"c","title":"t","start":"s","end":"e","allDay":true})", nullptr},
      {R"({"id":"i","calendarId":"c","title":"t","start":"s","end":"e","allDay":true,"x":[]})", nullptr},
      {R"({"id":"i","calendarId":"c","title":"t","start":"s","end":"e"})", "missing field `allDay`"},
      {R"({"id":"i","calendarId":"c","title":null,"start":"s","end":"e","allDay":true})", "title"},
      {R"({"id":"i","calendarId":"c","title":"t","start":"s","end":"e","allDay":1})", "allDay"},
      {R"({"id":"i","calendarId":"c","title":"t","start":"s","end":"e","allDay":true,"color":5})", "color"},
      {R"([])", "struct CalEvent"},
  };
  for (const Case& c : cases) {
    Result<JsonValue> json = parse_json_strict(c.json);
    ASSERT_TRUE(json.ok()) << c.json;
    Result<CalEvent> read = cal_event_from_json(*json);
    if (!c.error) {
      EXPECT_TRUE(read.ok()) << c.json;
      continue;
    }
    ASSERT_FALSE(read.ok()) << c.json;
    EXPECT_NE(read.error().text.find(c.error), std::string::npos) << read.error().text;
  }
}

}  // namespace
