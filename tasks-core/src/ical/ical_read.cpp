// The iCalendar reader: line cutting, unfolding, content-line grammar and the component stack.
#include <optional>
#include <utility>

#include "ical/ical.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

CoreError reader_error(std::string message) {
  return CoreError::from_model(ModelError::invalid_ical(std::move(message)));
}

// A message that quotes the logical line, cut to its first 60 characters.
CoreError line_error(std::string_view head, std::string_view line) {
  std::string message;
  const std::string clipped = clip_line(line);
  message.reserve(head.size() + clipped.size() + 1);
  message.append(head).append(clipped).push_back('\'');
  return reader_error(std::move(message));
}

// Cuts `text` into physical lines at each LF; one CR right before the LF, or at the very end of the
// text, is removed. Answers false when no line is left.
class PhysicalLines {
 public:
  explicit PhysicalLines(std::string_view text) : text_(text) {}

  bool next(std::string_view& line) {
    if (pos_ > text_.size()) return false;
    const std::size_t lf = text_.find('\n', pos_);
    const std::size_t end = lf == std::string_view::npos ? text_.size() : lf;
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The refusal of a content line longer than kIcalMaxLineBytes, naming its property.
CoreError line_too_long(std::string_view line) {
  const std::size_t end = line.find_first_of(";:");
  return reader_error("the property " + clip_line(line.substr(0, end)) + " is longer than " +
                      std::to_string(kIcalMaxLineBytes) + " bytes");
}

bool is_continuation(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

bool is_blank(std::string_view line) {
  if (line.empty()) return true;
  const auto first = static_cast<unsigned char>(line[0]);
  if (first > 0x20 && first < 0x80) return false;
  return trim(line).empty();
}

// What the reader may keep (components, properties, parameters and their texts, each counted
// three times its size for the lists that hold it, which grow by doubling and leave the blocks
// they outgrew to the allocator): three bytes per byte of the text, plus 1 MiB. A line
// of a million empty parameter values would otherwise cost tens of bytes for each byte read.
class KeptBytes {
 public:
  explicit KeptBytes(std::size_t text_size) : left_(3 * text_size + (std::size_t{1} << 20)) {}
  bool take(std::size_t bytes) {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }
  static std::size_t text(const std::string& s) { return s.size() < 16 ? 0 : s.size() + 1; }

 private:
  std::size_t left_;
};

CoreError too_much_to_keep() { return reader_error("the object holds too many parts for its size"); }

// One content line taken apart; the views point into the logical line.
struct ContentLine {
  std::string_view name;
  std::vector<Param> params;
  std::string_view value;
};

std::optional<CoreError> split_content_line(std::string_view line, ContentLine& out, KeptBytes& kept) {
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n && line[i] != ':' && line[i] != ';') ++i;
  if (i == n) return line_error("missing ':' in line '", line);
  out.name = trim(line.substr(0, i));
  if (out.name.empty()) return line_error("empty property name in '", line);

  out.params.clear();
  while (line[i] == ';') {
    const std::size_t name_start = i + 1;
    std::size_t k = name_start;
    while (k < n && line[k] != '=' && line[k] != ':' && line[k] != ';') ++k;
    if (k == n) return line_error("bad parameter in '", line);
    Param& param = out.params.emplace_back();
    param.name.assign(line.substr(name_start, k - name_start));
    if (!kept.take(3 * sizeof(Param) + KeptBytes::text(param.name))) return too_much_to_keep();
    if (line[k] != '=') {
      i = k;  // no values; the ':' or ';' is handled next
      continue;
    }
    ++k;  // past '='
    for (;;) {
      if (k < n && line[k] == '"') {
        const std::size_t close = line.find('"', k + 1);
        if (close == std::string_view::npos) return line_error("unterminated quote in '", line);
        param.values.emplace_back(line.substr(k + 1, close - k - 1));
        k = close + 1;
        if (!kept.take(3 * sizeof(std::string) + KeptBytes::text(param.values.back()))) return too_much_to_keep();
      } else {
        std::size_t e = k;
        while (e < n && line[e] != ',' && line[e] != ':' && line[e] != ';') ++e;
        param.values.emplace_back(line.substr(k, e - k));
        k = e;
        if (!kept.take(3 * sizeof(std::string) + KeptBytes::text(param.values.back()))) return too_much_to_keep();
      }
      if (k < n && line[k] == ',') {
        ++k;
        continue;
      }
      break;
    }
    if (k == n || (line[k] != ';' && line[k] != ':')) return line_error("missing value in '", line);
    i = k;
  }
  out.value = line.substr(i + 1);
  return std::nullopt;
}

}  // namespace

Result<Component> parse_ical(std::string_view text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);

  std::vector<Component> open;
  open.reserve(4);
  // The properties of each open component are gathered in a buffer of its depth, kept by the
  // thread from one call to the next, and moved into the component in one exact allocation when it
  // closes: no growing step by step, and no room to spare in a tree that may be kept.
  thread_local std::vector<std::vector<Property>> gathered;
  std::optional<Component> result;
  KeptBytes kept(text.size());
  ContentLine content;
  std::string joined;

  PhysicalLines lines(text);
  std::string_view current;
  bool have_current = lines.next(current);
  while (have_current) {
    // Unfolding: continuation lines join the logical line that `current` begins.
    if (current.size() > kIcalMaxLineBytes) return line_too_long(current);
    std::string_view logical = current;
    std::string_view next;
    bool have_next;
    bool folded = false;
    while ((have_next = lines.next(next)) && is_continuation(next)) {
      if (!folded) {
        joined.assign(logical);
        folded = true;
      }
      if (next.size() - 1 > kIcalMaxLineBytes - joined.size()) return line_too_long(joined);
      joined.append(next.substr(1));
    }
    if (folded) logical = joined;
    current = next;
    have_current = have_next;

    if (is_blank(logical)) continue;
    if (auto error = split_content_line(logical, content, kept)) return std::move(*error);

    if (ascii_iequals(content.name, "BEGIN")) {
      if (open.size() >= kIcalMaxDepth) {
        return reader_error("components nested more than " + std::to_string(kIcalMaxDepth) + " deep");
      }
      Component& component = open.emplace_back();
      component.name = ascii_upper(trim(content.value));
      if (!kept.take(3 * sizeof(Component) + KeptBytes::text(component.name))) return too_much_to_keep();
      if (gathered.size() < open.size()) gathered.resize(open.size());
      gathered[open.size() - 1].clear();
    } else if (ascii_iequals(content.name, "END")) {
      if (open.empty()) return reader_error("unexpected END");
      if (!ascii_iequals(trim(content.value), open.back().name)) {
        std::string message = "END:";
        message.append(content.value).append(" does not close ").append(open.back().name);
        return reader_error(std::move(message));
      }
      Component closed = std::move(open.back());
      std::vector<Property>& properties = gathered[open.size() - 1];
      closed.properties.reserve(properties.size());
      for (Property& property : properties) closed.properties.push_back(std::move(property));
      properties.clear();
      // A component of very many properties leaves no large buffer behind.
      if (properties.capacity() > 256) properties = std::vector<Property>();
      open.pop_back();
      if (!open.empty()) {
        open.back().components.push_back(std::move(closed));
      } else if (!result) {
        result.emplace(std::move(closed));
      }
    } else {
      if (open.empty()) return reader_error("property outside of a component");
      Property& property = gathered[open.size() - 1].emplace_back();
      property.name.assign(content.name);
      property.params = std::move(content.params);
      property.value.assign(content.value);
      content.params = {};
      if (!kept.take(3 * sizeof(Property) + KeptBytes::text(property.name) + KeptBytes::text(property.value))) {
        return too_much_to_keep();
      }
    }
  }

  if (!open.empty()) return reader_error("component " + open.back().name + " is never closed");
  if (!result) return reader_error("no component found");
  return std::move(*result);
}

}  // namespace tasks_core
