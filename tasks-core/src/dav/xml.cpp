/*
 * Provides the two tree readers, the child lookups used on parsed answers and the status-line
 * reader. Both readers run xml_detail::read_xml with a keeper whose open decides, per element and
 * depth, what to keep. TreeKeeper keeps every element and its text, while OutlineKeeper keeps them
 * only down to depth 2. The lookups trim text and treat empty text as absent, and status_code
 * reads the code out of a D:status line.
 */
#include "dav/xml.hpp"

#include "dav/xml_reader.hpp"

#include "text/text.hpp"

namespace tasks_core {

namespace {

using xml_detail::Keep;
using xml_detail::KeptBytes;

// Keeps the whole document.
class TreeKeeper final : public xml_detail::Keeper {
 public:
  Keep open(const Element*, const Element&, std::size_t) override { return Keep::ElementAndText; }
  bool close(Element&, std::size_t, KeptBytes&) override { return true; }
};

// Keeps the document element and its direct children.
class OutlineKeeper final : public xml_detail::Keeper {
 public:
  Keep open(const Element*, const Element&, std::size_t depth) override {
    // Depth 1 is the document element and 2 its children. Deeper elements are still read, so a
    // fault in them fails the parse, but nothing of them is kept.
    return depth <= 2 ? Keep::ElementAndText : Keep::Nothing;
  }
  bool close(Element&, std::size_t, KeptBytes&) override { return true; }
};

}  // namespace

Result<Element> parse_xml_tree(std::string_view text) {
  TreeKeeper keeper;
  return xml_detail::read_xml(text, keeper);
}

Result<Element> parse_xml_outline(std::string_view text) {
  OutlineKeeper keeper;
  return xml_detail::read_xml(text, keeper);
}

const Element* child_element(const std::vector<Element>& elements, std::string_view ns, std::string_view name) {
  for (const auto& element : elements) {
    if (element.is(ns, name)) return &element;
  }
  return nullptr;
}

std::optional<std::string> child_text(const std::vector<Element>& elements, std::string_view ns,
                                      std::string_view name) {
  const Element* element = child_element(elements, ns, name);
  if (!element) return std::nullopt;
  const std::string_view trimmed = trim(element->text);
  // White-space-only text counts as absent: "<d:displayname> </d:displayname>" gives none.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::vector<std::string> child_texts(const std::vector<Element>& elements, std::string_view ns, std::string_view name) {
  std::vector<std::string> texts;
  for (const auto& element : elements) {
    if (!element.is(ns, name)) continue;
    const std::string_view trimmed = trim(element.text);
    if (!trimmed.empty()) texts.emplace_back(trimmed);
  }
  return texts;
}

std::optional<std::uint16_t> status_code(std::string_view line) {
  // Find the second word.
  std::size_t i = 0;
  std::string_view words[2];
  // Each pass skips white space and then takes one run of non-white characters. A line with fewer
  // than two words returns none.
  for (int w = 0; w < 2; ++w) {
    while (i < line.size()) {
      const std::size_t ws = white_space_at(line, i);
      if (ws == 0) break;
      i += ws;
    }
    if (i >= line.size()) return std::nullopt;
    const std::size_t start = i;
    while (i < line.size() && white_space_at(line, i) == 0) ++i;
    words[w] = line.substr(start, i - start);
  }
  std::string_view word = words[1];
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // The limit is checked after every digit, so the 32-bit value never overflows on a long word.
    // For "65536", 6553*10+6 exceeds 0xFFFF at the last digit and the result is none.
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace tasks_core
