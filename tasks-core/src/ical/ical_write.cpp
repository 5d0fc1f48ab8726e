// The iCalendar writer: content lines, parameter quoting and folding at 75 octets.
#include <cstring>

#include "ical/ical.hpp"

namespace tasks_core {

namespace {

constexpr std::size_t kFirstLineOctets = 75;
constexpr std::size_t kNextLineOctets = 74;  // after the leading space

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where to cut `line` so that [start, cut) holds at most `limit` octets: at start + limit, moved back
// to the start of a UTF-8 character it would split. The back-off is bounded by the longest UTF-8
// sequence and never reaches `start`, so every cut makes progress, even in invalid UTF-8.
std::size_t cut_position(std::string_view line, std::size_t start, std::size_t limit) {
  const std::size_t cut = start + limit;
  if (!is_utf8_continuation(line[cut])) return cut;
  std::size_t back = cut;
  while (back > start + 1 && cut - back < 3 && is_utf8_continuation(line[back])) --back;
  const auto lead = static_cast<unsigned char>(line[back]);
  if (back > start && lead >= 0xC0) return back;
  return cut;  // not a well-formed sequence: cut where the octet count says
}

// Appends `line` (without its line end) as one or more physical lines, each ending in CRLF.
void append_folded(std::string_view line, std::string& out) {
  std::size_t pos = 0;
  std::size_t limit = kFirstLineOctets;
  while (line.size() - pos > limit) {
    const std::size_t cut = cut_position(line, pos, limit);
    out.append(line.data() + pos, cut - pos);
    out.append("\r\n ", 3);
    pos = cut;
    limit = kNextLineOctets;
  }
  out.append(line.data() + pos, line.size() - pos);
  out.append("\r\n", 2);
}

bool needs_quotes(std::string_view value) {
  for (char c : value) {
    if (c == ',' || c == ':' || c == ';') return true;
  }
  return false;
}

void append_param_value(std::string_view value, std::string& out) {
  if (!needs_quotes(value)) {
    out.append(value);
    return;
  }
  out.push_back('"');
  for (char c : value) out.push_back(c == '"' ? '\'' : c);
  out.push_back('"');
}

// The length of the property's content line as append_content_line writes it.
std::size_t content_line_bytes(const Property& property) {
  std::size_t bytes = property.name.size() + 1 + property.value.size();
  for (const Param& param : property.params) {
    bytes += 2 + param.name.size();
    for (const std::string& value : param.values) bytes += 1 + value.size() + (needs_quotes(value) ? 2 : 0);
  }
  return bytes;
}

void append_content_line(const Property& property, std::string& out) {
  out.append(property.name);
  for (const Param& param : property.params) {
    out.push_back(';');
    out.append(param.name);
    out.push_back('=');
    bool first = true;
    for (const std::string& value : param.values) {
      if (!first) out.push_back(',');
      first = false;
      append_param_value(value, out);
    }
  }
  out.push_back(':');
  out.append(property.value);
}

std::size_t estimated_size(const Component& component) {
  std::size_t size = 2 * component.name.size() + 16;
  for (const Property& property : component.properties) {
    std::size_t line = property.name.size() + property.value.size() + 1;
    for (const Param& param : property.params) {
      line += param.name.size() + 2;
      for (const std::string& value : param.values) line += value.size() + 3;
    }
    size += line + 2 + (line / kNextLineOctets) * 3;
  }
  for (const Component& child : component.components) size += estimated_size(child);
  return size;
}

void write_component(const Component& component, std::string& out, std::string& scratch) {
  out.append("BEGIN:", 6).append(component.name).append("\r\n", 2);
  for (const Property& property : component.properties) {
    const std::size_t start = out.size();
    append_content_line(property, out);
    if (out.size() - start <= kFirstLineOctets) {
      out.append("\r\n", 2);
    } else {
      scratch.assign(out, start, std::string::npos);
      out.resize(start);
      append_folded(scratch, out);
    }
  }
  for (const Component& child : component.components) write_component(child, out, scratch);
  out.append("END:", 4).append(component.name).append("\r\n", 2);
}

}  // namespace

void write_ical(const Component& component, std::string& out) {
  out.reserve(out.size() + estimated_size(component));
  std::string scratch;
  write_component(component, out, scratch);
}

std::string write_ical(const Component& component) {
  std::string out;
  write_ical(component, out);
  return out;
}

bool has_line_break(std::string_view text) {
  return std::memchr(text.data(), '\n', text.size()) != nullptr ||
         std::memchr(text.data(), '\r', text.size()) != nullptr;
}

Status check_no_line_break(std::string_view what, std::string_view value) {
  if (!has_line_break(value)) return {};
  std::string message(what);
  message.append(" must not contain a line break");
  return CoreError::invalid(std::move(message));
}

Status check_line_lengths(const Component& component) {
  for (const Property& property : component.properties) {
    if (content_line_bytes(property) > kIcalMaxLineBytes) {
      return CoreError::invalid("The task's " + clip_line(property.name) + " is longer than " +
                                std::to_string(kIcalMaxLineBytes) + " bytes, more than a task can hold");
    }
  }
  for (const Component& child : component.components) {
    if (Status s = check_line_lengths(child); !s.ok()) return s;
  }
  return {};
}

}  // namespace tasks_core
