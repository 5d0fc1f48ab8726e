// iCalendar (RFC 5545) codec: a generic component tree, its lenient reader and exact writer, TEXT escaping and tree edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tasks_core {

// One parameter of a property: its name exactly as written (may be empty) and its values with the
// surrounding double quotes removed (may be empty).
struct Param {
  std::string name;
  std::vector<std::string> values;

  bool operator==(const Param&) const = default;
};

// One content line: the name as written (surrounding white space removed, letter case kept), the
// parameters in order, and the raw value (everything after the first unquoted colon, still escaped).
struct Property {
  std::string name;
  std::vector<Param> params;
  std::string value;

  bool operator==(const Property&) const = default;
};

// A component: its name (upper-cased when read), its properties and sub-components in file order.
// A plain value: copy, edit and drop freely.
struct Component {
  std::string name;
  std::vector<Property> properties;
  std::vector<Component> components;

  bool operator==(const Component&) const = default;
};

// Names of components, properties and parameters are compared without regard to ASCII case
// (same length, equal after ASCII lower-casing) by every lookup below.

// Components nested deeper than this fail to read ("components nested more than 256 deep"): the
// tree's copies, comparisons, writer and teardown recurse once per level. Real objects nest three deep.
inline constexpr std::size_t kIcalMaxDepth = 256;

// A content line (unfolded: its name, parameters and value) longer than this fails to read, naming
// its property ("the property SUMMARY is longer than 1048576 bytes"). Real tasks stay far below it:
// a title is a line, a long note a few tens of kilobytes; only an attachment stored inline in the
// object could come near, and tasks carry attachments as links. Each byte kept in a task costs
// several times over in the store, the snapshot and every edit, so a larger line is refused.
inline constexpr std::size_t kIcalMaxLineBytes = std::size_t{1} << 20;

// Reads iCalendar text and answers its first top-level component. On failure the error is
// CoreError::Kind::Model holding ModelError::Kind::InvalidIcal, whose `text` is the reader's own
// message (for example "unexpected END"); nothing of a partly read tree is returned.
Result<Component> parse_ical(std::string_view text);

// Appends the component's text (CRLF line ends, content lines folded at 75 octets without splitting
// a UTF-8 sequence) to `out`. Writes names, parameters and values as they are: it escapes nothing.
// Values must therefore never hold a raw CR or LF; see has_line_break / check_no_line_break.
void write_ical(const Component& component, std::string& out);
// Convenience: the component's text as a new string.
std::string write_ical(const Component& component);

// True when the text holds a carriage return or a line feed. Such a value would split its content
// line when written, so it must be escaped (TEXT values) or refused before it enters a tree.
bool has_line_break(std::string_view text);
// Refuses a value holding a raw CR or LF with CoreError::Invalid "{what} must not contain a line break".
Status check_no_line_break(std::string_view what, std::string_view value);
// Refuses a tree holding a property whose content line, as written, would be longer than
// kIcalMaxLineBytes (the reader would refuse the object): CoreError::Invalid "The task's {NAME} is
// longer than 1048576 bytes, more than a task can hold".
Status check_line_lengths(const Component& component);

// TEXT values: LF becomes \n, CR is dropped, and , ; \ get a backslash in front.
std::string escape_text(std::string_view text);
// \n and \N become LF, a backslash before any other character is dropped, a final lone backslash stays.
std::string unescape_text(std::string_view raw);

// The first 60 characters (Unicode scalar values) of the text; the whole text when shorter.
std::string clip_line(std::string_view text);

// Index (in `calendar.components`) of the task: the first VTODO without RECURRENCE-ID, else the
// first VTODO; nothing when there is no VTODO.
std::optional<std::size_t> find_vtodo(const Component& calendar);

// The first property of that name, or null.
const Property* find_property(const Component& component, std::string_view name);
Property* find_property(Component& component, std::string_view name);

// Leaves exactly one property of the given property's name: the first existing one is replaced in
// place and later ones are removed; with none, the property is appended.
void set_property(Component& component, Property property);
// Removes every property of that name; the others keep their order.
void remove_properties(Component& component, std::string_view name);
// Sets a TEXT property to escape_text(text). An existing property keeps its name's letter case and
// its parameters, less every ALTREP; without one, a parameterless property is appended.
void set_text_property(Component& component, std::string_view name, std::string_view text);
// The first parameter of that name gets `value` as its only value; with none, one is appended.
void set_param(Property& property, std::string_view name, std::string_view value);
// The first value of the first RELATED parameter; nothing without one or when it has no values.
std::optional<std::string> related_param(const Property& property);

// The categories of every CATEGORIES property in order: split at unescaped commas, unescaped,
// trimmed, empty parts dropped, duplicates kept.
std::vector<std::string> categories_of(const Component& component);
// One CATEGORIES value: each entry trimmed and escaped, joined with ",".
std::string join_categories(const std::vector<std::string>& categories);

// True when the first X-QUORVEL-REPEAT-FROM property says COMPLETION (any case, trimmed).
bool repeats_from_completion(const Component& component);

// Whole minutes of a non-negative iCalendar duration ("PT1H30M" -> 90); weeks, days, hours, minutes
// and seconds (each seconds run rounded down to minutes on its own). Nothing for text that does not
// read, for a zero total, or a total above 4,294,967,295.
std::optional<std::uint32_t> duration_minutes(std::string_view text);

}  // namespace tasks_core
