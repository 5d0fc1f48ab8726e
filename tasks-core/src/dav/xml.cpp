#include "dav/xml.hpp"

#include "text/text.hpp"

namespace tasks_core {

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
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::vector<std::string> child_texts(const std::vector<Element>& elements, std::string_view ns,
                                     std::string_view name) {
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
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

Result<std::vector<MultistatusResponse>> parse_multistatus(std::string_view text) {
  auto tree = parse_xml_tree(text);
  if (!tree) return std::move(tree).error();
  Element& document = *tree;
  if (!document.is(kDavNamespace, "multistatus")) {
    return CoreError::unexpected("expected multistatus, got <" + document.name + ">");
  }
  std::vector<MultistatusResponse> records;
  for (Element& response : document.children) {
    if (!response.is(kDavNamespace, "response")) continue;
    const Element* href = child_element(response.children, kDavNamespace, "href");
    if (!href) continue;
    MultistatusResponse record;
    record.href = std::string(trim(href->text));
    if (const Element* status = child_element(response.children, kDavNamespace, "status")) {
      record.status = status_code(trim(status->text));
    }
    for (Element& propstat : response.children) {
      if (!propstat.is(kDavNamespace, "propstat")) continue;
      const Element* status = child_element(propstat.children, kDavNamespace, "status");
      const auto code = status ? status_code(trim(status->text)) : std::nullopt;
      record.propstat_statuses.push_back(code);
      if (!code || *code < 200 || *code > 299) continue;
      for (Element& prop : propstat.children) {
        if (!prop.is(kDavNamespace, "prop")) continue;
        // The tree is ours alone, so its properties move into the record.
        for (Element& property : prop.children) record.props.push_back(std::move(property));
        break;
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace tasks_core
