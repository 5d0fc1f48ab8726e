// TEXT escaping, tree edits and lookups, categories and durations over the iCalendar tree.
#include <algorithm>
#include <cstring>
#include <limits>

#include "ical/ical.hpp"
#include "text/text.hpp"

namespace tasks_core {

// Converts between plain text and iCalendar TEXT escaping, and reads and edits the properties and
// child components of a parsed Component tree. escape_text and unescape_text are the pair that
// set_text_property, categories_of and join_categories build on. Names are matched ASCII
// case-insensitively throughout. set_property leaves one property of a name, at the place of the
// first. duration_minutes reads a duration text into whole minutes, refusing anything it cannot
// fit.
std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\n':
        out.append("\\n", 2);
        break;
      // A CR is dropped, so a CRLF becomes a single \n: "a\r\nb" is written as a\nb.
      case '\r':
        break;
      case ',':
      case ';':
      case '\\':
        out.push_back('\\');
        out.push_back(c);
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string unescape_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  // The runs between backslashes are copied whole.
  std::size_t i = 0;
  while (i < raw.size()) {
    const void* found = std::memchr(raw.data() + i, '\\', raw.size() - i);
    const std::size_t at = found ? static_cast<std::size_t>(static_cast<const char*>(found) - raw.data()) : raw.size();
    out.append(raw.data() + i, at - i);
    // Also true when no backslash is left, since `at` is then the size: the last run has been
    // copied and the loop ends.
    if (at + 1 >= raw.size()) {
      // A backslash at the very end stays as it is.
      if (at < raw.size()) out.push_back('\\');
      break;
    }
    const char next = raw[at + 1];
    // Only n or N becomes a line feed; any other escaped byte stands for itself, so "\," gives ","
    // and "\\" gives one backslash.
    out.push_back(next == 'n' || next == 'N' ? '\n' : next);
    i = at + 2;
  }
  return out;
}

std::string clip_line(std::string_view text) { return std::string(utf8_prefix(text, 60)); }

std::optional<std::size_t> find_vtodo(const Component& calendar) {
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < calendar.components.size(); ++i) {
    const Component& child = calendar.components[i];
    // The first VTODO without RECURRENCE-ID wins at once; if every VTODO has one, the first VTODO
    // is answered; with none, nothing.
    if (!ascii_iequals(child.name, "VTODO")) continue;
    if (!find_property(child, "RECURRENCE-ID")) return i;
    if (!first) first = i;
  }
  return first;
}

const Property* find_property(const Component& component, std::string_view name) {
  for (const Property& property : component.properties) {
    if (ascii_iequals(property.name, name)) return &property;
  }
  return nullptr;
}

Property* find_property(Component& component, std::string_view name) {
  // Reuses the const lookup; the component itself is non-const, so the returned pointer may be
  // written through.
  return const_cast<Property*>(find_property(std::as_const(component), name));
}

void set_property(Component& component, Property property) {
  auto& props = component.properties;
  auto first =
      std::find_if(props.begin(), props.end(), [&](const Property& p) { return ascii_iequals(p.name, property.name); });
  if (first == props.end()) {
    props.push_back(std::move(property));
    return;
  }
  // The name is copied before the move, because the lambda below still needs it after `property`
  // is emptied.
  const std::string name = property.name;
  *first = std::move(property);
  // Only later duplicates are erased, so the replacement keeps the position of the first match.
  props.erase(std::remove_if(first + 1, props.end(), [&](const Property& p) { return ascii_iequals(p.name, name); }),
              props.end());
}

void remove_properties(Component& component, std::string_view name) {
  auto& props = component.properties;
  props.erase(
      std::remove_if(props.begin(), props.end(), [&](const Property& p) { return ascii_iequals(p.name, name); }),
      props.end());
}

void set_text_property(Component& component, std::string_view name, std::string_view text) {
  Property property;
  property.value = escape_text(text);
  if (const Property* existing = find_property(component, name)) {
    // The stored spelling of the name is kept, and every parameter except ALTREP carries over to
    // the new value.
    property.name = existing->name;
    for (const Param& param : existing->params) {
      if (!ascii_iequals(param.name, "ALTREP")) property.params.push_back(param);
    }
    // Besides replacing the first match, this drops any further properties of that name.
    set_property(component, std::move(property));
  } else {
    property.name.assign(name);
    component.properties.push_back(std::move(property));
  }
}

void set_param(Property& property, std::string_view name, std::string_view value) {
  for (Param& param : property.params) {
    if (ascii_iequals(param.name, name)) {
      // An existing parameter loses all its values in favour of the one given; a missing one is
      // appended.
      param.values.assign(1, std::string(value));
      return;
    }
  }
  property.params.push_back(Param{std::string(name), {std::string(value)}});
}

std::optional<std::string> related_param(const Property& property) {
  for (const Param& param : property.params) {
    if (!ascii_iequals(param.name, "RELATED")) continue;
    // A RELATED parameter with no values answers none, and later RELATED parameters are not looked
    // at.
    if (param.values.empty()) return std::nullopt;
    return param.values.front();
  }
  return std::nullopt;
}

std::vector<std::string> categories_of(const Component& component) {
  std::vector<std::string> out;
  auto add_part = [&out](std::string_view part) {
    std::string text = unescape_text(part);
    std::string_view trimmed = trim(text);
    if (!trimmed.empty()) out.emplace_back(trimmed);
  };
  for (const Property& property : component.properties) {
    if (!ascii_iequals(property.name, "CATEGORIES")) continue;
    const std::string_view value = property.value;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\') {
        // An escaped comma does not split: "a\,b,c" gives the parts "a,b" and "c".
        ++i;  // the escaped character stays with its backslash
      } else if (value[i] == ',') {
        add_part(value.substr(start, i - start));
        start = i + 1;
      }
    }
    // The part after the last comma. Parts that trim to empty are dropped, so "a,,b" yields two
    // categories.
    add_part(value.substr(std::min(start, value.size())));
  }
  return out;
}

std::string join_categories(const std::vector<std::string>& categories) {
  std::string out;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (i > 0) out.push_back(',');
    // Each category is trimmed and then escaped, so a comma inside one comes back whole through
    // categories_of.
    out.append(escape_text(trim(categories[i])));
  }
  return out;
}

bool repeats_from_completion(const Component& component) {
  const Property* property = find_property(component, "X-QUORVEL-REPEAT-FROM");
  // A missing property answers false; the value is trimmed and compared case-insensitively.
  return property && ascii_iequals(trim(property->value), "COMPLETION");
}

std::optional<std::uint32_t> duration_minutes(std::string_view text) {
  std::string_view rest = trim(text);
  while (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  // A leading minus is not accepted, so negative durations answer none.
  if (rest.empty() || rest.front() != 'P') return std::nullopt;
  rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;

  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t total = 0;
  std::uint64_t digits = 0;
  bool have_digits = false;
  bool time_part = false;
  auto add = [&total](std::uint64_t minutes) {
    // Refuses a sum that would wrap past the 64-bit maximum.
    if (minutes > kMax - total) return false;
    total += minutes;
    return true;
  };
  for (char c : rest) {
    if (c >= '0' && c <= '9') {
      const auto d = static_cast<std::uint64_t>(c - '0');
      if (digits > (kMax - d) / 10) return std::nullopt;
      digits = digits * 10 + d;
      have_digits = true;
      continue;
    }
    if (c == 'T') {
      // Digits waiting for a unit cannot be closed by T.
      if (have_digits) return std::nullopt;
      time_part = true;
      continue;
    }
    std::uint64_t unit;
    // W and D count only before T, and H, M and S only after it; for example P1DT2H30M gives 1440
    // + 120 + 30 = 1590.
    if (!time_part && c == 'W') {
      unit = 10080;
    } else if (!time_part && c == 'D') {
      unit = 1440;
    } else if (time_part && c == 'H') {
      unit = 60;
    } else if (time_part && c == 'M') {
      unit = 1;
    } else if (time_part && c == 'S') {
      unit = 0;  // seconds: whole minutes of this run only
    } else {
      return std::nullopt;
    }
    if (!have_digits) return std::nullopt;
    std::uint64_t minutes;
    if (unit == 0) {
      // Seconds are rounded down within each run: PT90S gives 1 minute, and PT30S alone gives 0,
      // which is refused below.
      minutes = digits / 60;
    } else {
      if (digits > kMax / unit) return std::nullopt;
      minutes = digits * unit;
    }
    if (!add(minutes)) return std::nullopt;
    digits = 0;
    have_digits = false;
  }
  // Digits left without a unit, as in PT5, are refused.
  if (have_digits) return std::nullopt;
  // Zero and totals above the 32-bit range are both refused rather than clamped.
  if (total == 0 || total > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(total);
}

}  // namespace tasks_core
