/*
 * Builds calendar object texts for the benchmarks from a seeded generator, so a given count and
 * seed give the same bytes on every run. generate_objects draws every choice from one Random in a
 * fixed order: first a UID, then the VTODO body through vtodo_text, whose date properties may pick
 * a zone that is then written as a VTIMEZONE ahead of the to-do. Every content line goes through
 * append_line for folding, and text values go through escaped. generate_simple_objects uses no
 * generator and derives each optional property from the object's number. join_calendar cuts the
 * VTODO blocks back out of finished objects and writes them under one header.
 */
#include "vtodo_generator.hpp"

#include <array>
#include <cstdio>
#include <string_view>

namespace quorvel::bench {

namespace {

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  // The state starts at the seed itself, so two generators with the same seed give the same
  // sequence.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Each call advances the state by a fixed step and mixes it, so a value depends only on the seed
  // and the number of calls before it; adding, removing or reordering any draw below changes every
  // later object.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number in [0, bound).
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  // True with the given chance in percent.
  bool percent(unsigned chance) { return below(100) < chance; }
  // Indexes through below(N), N being the array's size at compile time.
  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

// Summaries in several scripts, so folding and escaping meet multi-byte UTF-8; vtodo_text appends
// the object's number to the chosen summary.
constexpr std::array<std::string_view, 16> kSummaries = {
    "Rechnung für März prüfen",
    "Préparer la réunion d'équipe",
    "Купить продукты на неделю",
    "会議の資料を準備する",
    "Zahnarzttermin für Jörg vereinbaren",
    "Revisar el informe anual – versión final",
    "Ελέγξτε τα εισερχόμενα",
    "Call Søren about the Q3 roadmap",
    "Plan the trip to Kraków 🚆",
    "Renew passport",
    "Water the plants",
    "Écrire à Françoise",
    "Steuererklärung 2024 abgeben",
    "Fix the leaking tap in the bathroom",
    "准备季度报告",
    "Book flights to São Paulo",
};

// Sentences joined by description; some carry commas, semicolons or quotes for escaped to handle.
constexpr std::array<std::string_view, 12> kSentences = {
    "Remember to bring the signed forms, the receipts and the old contract.",
    "Bitte die Unterlagen bis Freitag an Frau Müller schicken; sie braucht sie für die Prüfung.",
    "Voir aussi le compte rendu de la dernière réunion : les décisions y sont notées.",
    "Сначала позвонить в банк, потом заполнить заявление.",
    "次の会議までに、予算の数字を確認してください。",
    "Ask about the discount; last time they offered 10% for early payment.",
    "Notes from the call: budget approved, timeline moved by two weeks, owner is Ana.",
    "Check the parking situation before driving there.",
    "El plazo termina el día 15, no olvidar los anexos.",
    "Links: https://example.com/projects/42/tasks?view=board&sort=due",
    "Πρέπει να ολοκληρωθεί πριν από τις διακοπές.",
    "Keep the receipt in the folder \"Taxes\" on the shared drive.",
};

constexpr std::array<std::string_view, 10> kCategories = {
    "Work", "Home", "Café", "Einkäufe", "Projekt Ä", "urgent", "家族", "Reading", "Finanzen", "Gesundheit",
};

// Written after RRULE: without escaping, since their semicolons separate the rule's parts.
constexpr std::array<std::string_view, 6> kRules = {
    "FREQ=WEEKLY;BYDAY=MO,WE,FR",         "FREQ=DAILY;INTERVAL=2;COUNT=20",  "FREQ=MONTHLY;BYMONTHDAY=1",
    "FREQ=YEARLY;UNTIL=20301231T230000Z", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU", "FREQ=MONTHLY;BYDAY=-1FR",
};

// Whole trigger lines, appended as they stand.
constexpr std::array<std::string_view, 5> kTriggers = {
    "TRIGGER;RELATED=END:-PT15M",
    "TRIGGER:-P1D",
    "TRIGGER;RELATED=START:PT0S",
    "TRIGGER:-PT1H30M",
    "TRIGGER;VALUE=DATE-TIME:20250314T090000Z",
};

// A zone's TZID and the VTIMEZONE text written ahead of the VTODO of an object that names it.
struct Zone {
  std::string_view id;
  std::string_view definition;
};

constexpr std::array<Zone, 2> kZones = {{
    {"Europe/Berlin",
     "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
     "TZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
     "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
     "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"},
    {"America/New_York",
     "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
     "TZNAME:EDT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
     "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nDTSTART:20071104T020000\r\n"
     "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"},
}};

// Every generated object is wrapped in kHead and kTail; join_calendar uses them once around all
// the to-dos.
constexpr std::string_view kHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//Benchmark//EN\r\n";
constexpr std::string_view kTail = "END:VCALENDAR\r\n";

// Octets of the form 10xxxxxx continue a UTF-8 sequence, so a folded line must not start with one.
bool is_continuation_octet(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Appends one content line folded at 75 octets (74 after the leading space of a continuation
// line), each cut moved back to the start of a UTF-8 character.
void append_line(std::string& out, std::string_view line) {
  // The first line holds 75 octets, and each later line holds 74 after its leading space, so every
  // physical line is 75 octets before its CRLF.
  std::size_t limit = 75;
  while (line.size() > limit) {
    // Backs the cut up out of a character: for a three-octet character at 74 to 76, line[75] is a
    // continuation octet and line[74] is not, so the cut falls at 74 and the character starts the
    // next line; cut stays above 1 so each pass makes progress.
    std::size_t cut = limit;
    while (cut > 1 && is_continuation_octet(line[cut])) --cut;
    out.append(line.substr(0, cut)).append("\r\n ");
    line.remove_prefix(cut);
    // From here on, the space written after each CRLF takes one octet of the line's 75.
    limit = 74;
  }
  out.append(line).append("\r\n");
}

// TEXT escaping: backslash, comma and semicolon get a backslash; a line feed becomes \n.
std::string escaped(std::string_view text) {
  std::string out;
  // The eight spare octets cover a few backslashes; more make the string grow.
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') {
      out.append("\\n");
      continue;
    }
    // A colon or a double quote is left as it is.
    if (c == '\\' || c == ',' || c == ';') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string two_digits(unsigned n) {
  char buffer[4];
  // n % 100 keeps the text at two digits, which with the terminator fits the four-octet buffer.
  std::snprintf(buffer, sizeof buffer, "%02u", n % 100);
  return buffer;
}

// A date in 2025 or 2026 as YYYYMMDD.
std::string date_text(Random& random) {
  // Days stop at 28 so every month has them; draws of 1, 1 and 14 give 20260215.
  const unsigned year = 2025 + static_cast<unsigned>(random.below(2));
  const unsigned month = 1 + static_cast<unsigned>(random.below(12));
  const unsigned day = 1 + static_cast<unsigned>(random.below(28));
  return std::to_string(year) + two_digits(month) + two_digits(day);
}

std::string time_text(Random& random) {
  // Hours run from 07 to 18 and minutes are 00, 15, 30 or 45; draws of 2 and 3 give T094500.
  return "T" + two_digits(7 + static_cast<unsigned>(random.below(12))) + two_digits(15 * random.below(4)) + "00";
}

std::string uid_text(std::size_t index, Random& random) {
  char buffer[64];
  // Two draws fill the 8-4-4-4-12 hexadecimal layout of a random UUID, with a literal 4 opening
  // the third group and the 0x8000 bit set in the fourth.
  const std::uint64_t a = random.next();
  const std::uint64_t b = random.next();
  std::snprintf(buffer, sizeof buffer, "%08llX-%04llX-4%03llX-%04llX-%012llX", (unsigned long long)(a >> 32),
                (unsigned long long)((a >> 16) & 0xFFFF), (unsigned long long)(a & 0xFFF),
                (unsigned long long)(0x8000 | ((b >> 48) & 0x3FFF)), (unsigned long long)(b & 0xFFFFFFFFFFFFULL));
  // Some clients make UIDs of their own shape.
  if (index % 7 == 3) return std::string(buffer) + "@example.org";
  return buffer;
}

// A date property: UTC, floating, whole day or in a named zone (answered through `zone`).
std::string date_property(std::string_view name, Random& random, const Zone*& zone) {
  // Kinds 0 to 3 give UTC, 4 and 5 a whole day, 6 a floating time and 7 to 9 a named zone: about
  // 40, 20, 10 and 30 percent.
  const std::size_t kind = random.below(10);
  const std::string day = date_text(random);
  if (kind < 4) return std::string(name) + ":" + day + time_text(random) + "Z";
  if (kind < 6) return std::string(name) + ";VALUE=DATE:" + day;
  if (kind < 7) return std::string(name) + ":" + day + time_text(random);
  // The first zoned property of an object chooses the zone and later ones reuse it, so one object
  // needs at most one VTIMEZONE.
  if (zone == nullptr) zone = &random.pick(kZones);
  return std::string(name) + ";TZID=" + std::string(zone->id) + ":" + day + time_text(random);
}

std::string description(Random& random) {
  std::string text;
  // Two to six sentences, each joined by a line feed 30 percent of the time; escaped turns that
  // into \n, so the property stays one long line to fold.
  const std::size_t sentences = 2 + random.below(5);
  for (std::size_t i = 0; i < sentences; ++i) {
    if (i > 0) text.append(random.percent(30) ? "\n" : " ");
    text.append(random.pick(kSentences));
  }
  return text;
}

std::string vtodo_text(std::size_t index, const std::string& uid, const std::vector<CalendarObject>& earlier,
                       Random& random, const Zone*& zone) {
  std::string out;
  out.reserve(1600);
  out.append("BEGIN:VTODO\r\n");
  append_line(out, "UID:" + escaped(uid));
  // Creation falls in January or February 2025, and LAST-MODIFIED repeats it.
  const std::string created = "2025" + two_digits(1 + static_cast<unsigned>(random.below(2))) +
                              two_digits(1 + static_cast<unsigned>(random.below(28))) + time_text(random) + "Z";
  // A fixed stamp, so it takes no draw.
  append_line(out, "DTSTAMP:20250301T081500Z");
  append_line(out, "CREATED:" + created);
  append_line(out, "LAST-MODIFIED:" + created);
  std::string summary(random.pick(kSummaries));
  summary.append(" #").append(std::to_string(index + 1));
  append_line(out, "SUMMARY:" + escaped(summary));
  if (random.percent(70)) append_line(out, "DESCRIPTION:" + escaped(description(random)));

  // 20 percent completed, 5 percent in process, 75 percent needing action.
  const std::size_t state = random.below(100);
  if (state < 20) {
    append_line(out, "STATUS:COMPLETED");
    append_line(out, "COMPLETED:2025" + two_digits(2) + two_digits(1 + static_cast<unsigned>(random.below(28))) +
                         time_text(random) + "Z");
    append_line(out, "PERCENT-COMPLETE:100");
  } else if (state < 25) {
    append_line(out, "STATUS:IN-PROCESS");
    // Ten to ninety in steps of ten.
    append_line(out, "PERCENT-COMPLETE:" + std::to_string(10 * (1 + random.below(9))));
  } else {
    append_line(out, "STATUS:NEEDS-ACTION");
  }
  if (random.percent(40)) append_line(out, "PRIORITY:" + std::to_string(1 + random.below(9)));
  if (random.percent(30)) append_line(out, date_property("DTSTART", random, zone));
  // Kept because a repeat rule is only written on a to-do with a due date.
  const bool has_due = random.percent(70);
  if (has_due) append_line(out, date_property("DUE", random, zone));
  if (random.percent(60)) {
    std::string line = "CATEGORIES:";
    const std::size_t count = 1 + random.below(3);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) line.push_back(',');
      line.append(escaped(random.pick(kCategories)));
    }
    append_line(out, line);
  }
  if (has_due && random.percent(25)) append_line(out, "RRULE:" + std::string(random.pick(kRules)));
  // Parents come only from objects already made, so a link never points forward or at itself, and
  // the first object never has one.
  if (!earlier.empty() && random.percent(15)) {
    append_line(out, "RELATED-TO;RELTYPE=PARENT:" + earlier[random.below(earlier.size())].uid);
  }
  if (random.percent(30)) append_line(out, "X-APPLE-SORT-ORDER:" + std::to_string(random.next() % 900000000));
  if (random.percent(20)) append_line(out, "CLASS:PRIVATE");
  append_line(out, "SEQUENCE:" + std::to_string(random.below(5)));

  // Half of the to-dos get no alarm; of the rest, 30 percent get two, so 15 percent have two
  // alarms and 35 percent have one.
  const std::size_t alarms = random.percent(50) ? (random.percent(30) ? 2 : 1) : 0;
  for (std::size_t i = 0; i < alarms; ++i) {
    out.append("BEGIN:VALARM\r\n");
    append_line(out, "ACTION:DISPLAY");
    append_line(out, std::string(random.pick(kTriggers)));
    append_line(out, "DESCRIPTION:" + escaped(summary));
    // Alarm UIDs take the object's index, so they carry the domain suffix on the same objects as
    // the to-do's UID.
    append_line(out, "X-WR-ALARMUID:" + uid_text(index, random));
    out.append("END:VALARM\r\n");
  }
  out.append("END:VTODO\r\n");
  return out;
}

// The VTODO block of an object's text.
std::string_view vtodo_block(std::string_view ics) {
  // The first BEGIN and the last END bound the block; if either is absent the view is empty, and
  // join_calendar then appends nothing.
  const std::size_t begin = ics.find("BEGIN:VTODO\r\n");
  const std::size_t end = ics.rfind("END:VTODO\r\n");
  if (begin == std::string_view::npos || end == std::string_view::npos) return {};
  // The length reaches past the END line's CRLF, so the block keeps its last line ending.
  return ics.substr(begin, end + std::string_view("END:VTODO\r\n").size() - begin);
}

}  // namespace

// One generator serves the whole batch and the count never changes a draw, so the first five
// objects of generate_objects(10) equal generate_objects(5).
std::vector<CalendarObject> generate_objects(std::size_t count, std::uint64_t seed) {
  Random random(seed);
  std::vector<CalendarObject> objects;
  objects.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string uid = uid_text(i, random);
    // Reset for each object; vtodo_text sets it when a date names a zone.
    const Zone* zone = nullptr;
    std::string todo = vtodo_text(i, uid, objects, random, zone);
    std::string ics;
    ics.reserve(kHead.size() + todo.size() + kTail.size() + (zone != nullptr ? zone->definition.size() : 0));
    ics.append(kHead);
    // The zone definition comes before the VTODO that refers to it.
    if (zone != nullptr) ics.append(zone->definition);
    ics.append(todo).append(kTail);
    objects.push_back(CalendarObject{std::move(uid), std::move(ics)});
  }
  return objects;
}

std::vector<CalendarObject> generate_simple_objects(std::size_t count) {
  std::vector<CalendarObject> objects;
  objects.reserve(count);
  for (std::size_t n = 1; n <= count; ++n) {
    char uid[32];
    // For example, n = 42 gives simple-000042.
    std::snprintf(uid, sizeof uid, "simple-%06zu", n);
    std::string ics(kHead);
    ics.append("BEGIN:VTODO\r\nUID:").append(uid);
    ics.append("\r\nDTSTAMP:20260101T090000Z\r\nCREATED:20260101T090000Z\r\nLAST-MODIFIED:20260101T090000Z\r\n");
    ics.append("SUMMARY:Simple task ").append(std::to_string(n)).append("\r\n");
    if (n % 3 == 0)
      ics.append("DUE;VALUE=DATE:202601").append(two_digits(1 + static_cast<unsigned>(n % 28))).append("\r\n");
    // Priority cycles through 1, 5 and 9 with n / 4: n = 1 gives 1, n = 5 gives 5, n = 9 gives 9
    // and n = 13 gives 1.
    if (n % 4 == 1) ics.append("PRIORITY:").append(std::to_string(1 + 4 * (n / 4 % 3))).append("\r\n");
    // Written already escaped, with a backslash before its comma.
    if (n % 7 == 0) ics.append("DESCRIPTION:Notes for task ").append(std::to_string(n)).append(": Grüße\\, café ✓\r\n");
    if (n % 11 == 0) ics.append("CATEGORIES:home,errands\r\n");
    if (n % 5 == 0) {
      ics.append("STATUS:COMPLETED\r\nCOMPLETED:20260102T120000Z\r\nPERCENT-COMPLETE:100\r\n");
    } else {
      ics.append("STATUS:NEEDS-ACTION\r\n");
    }
    ics.append("END:VTODO\r\n").append(kTail);
    objects.push_back(CalendarObject{uid, std::move(ics)});
  }
  return objects;
}

std::string join_calendar(const std::vector<CalendarObject>& objects) {
  std::string out(kHead);
  // Both zone definitions are written once, whether or not any to-do names them.
  for (const Zone& zone : kZones) out.append(zone.definition);
  for (const CalendarObject& object : objects) out.append(vtodo_block(object.ics));
  out.append(kTail);
  return out;
}

std::size_t total_bytes(const std::vector<CalendarObject>& objects) {
  std::size_t total = 0;
  // Counts each object's whole text, header, zone and tail included.
  for (const CalendarObject& object : objects) total += object.ics.size();
  return total;
}

}  // namespace quorvel::bench
