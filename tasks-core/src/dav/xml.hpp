// XML answers of the CalDAV server: a namespace-aware element tree, the multistatus reader and the
// child lookups used on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace tasks_core {

inline constexpr std::string_view kDavNamespace = "DAV:";
inline constexpr std::string_view kCalDavNamespace = "urn:ietf:params:xml:ns:caldav";

// Limits of the reader; a body beyond them fails to read.
inline constexpr std::size_t kXmlMaxDepth = 256;               // nested elements
inline constexpr std::size_t kXmlMaxNamespaceBindings = 256;   // declarations in scope at once

// One element of a parsed document. Destruction is iterative, so a tree of any depth can be dropped
// without exhausting the stack; copies are deep and recursive (parsed trees are at most
// kXmlMaxDepth deep).
struct Element {
  std::string namespace_uri;  // URI bound to the element's prefix (or the default); empty when unbound
  std::string name;           // local name: the tag name after its first colon
  std::string text;           // character data directly inside, in order, never trimmed
  std::vector<std::pair<std::string, std::string>> attributes;  // (local name, normalised value)
  std::vector<Element> children;

  Element() = default;
  Element(std::string ns, std::string local_name) : namespace_uri(std::move(ns)), name(std::move(local_name)) {}
  Element(const Element&) = default;
  Element(Element&&) noexcept = default;
  Element& operator=(const Element&) = default;
  Element& operator=(Element&&) noexcept = default;
  ~Element();

  bool is(std::string_view ns, std::string_view local_name) const {
    return name == local_name && namespace_uri == ns;
  }
};

// One D:response of a multistatus body.
struct MultistatusResponse {
  std::string href;                    // the first D:href's text, trimmed
  std::vector<Element> props;          // properties of the successful (2xx) propstats, in order
  std::optional<std::uint16_t> status; // the response's own D:status code
  // The status of every D:propstat, in order, successful or not; none for one whose D:status is
  // missing or does not read.
  std::vector<std::optional<std::uint16_t>> propstat_statuses;
};

// Reads a body into its document element. Failures are CoreError::Unexpected carrying the reader's
// text ("unbalanced XML", "unexpected end of XML document", "empty XML document", or a syntax fault).
Result<Element> parse_xml_tree(std::string_view text);

// Reads a multistatus body into one record per D:response; fails like parse_xml_tree, and with
// "expected multistatus, got <name>" when the document element is not D:multistatus.
Result<std::vector<MultistatusResponse>> parse_multistatus(std::string_view text);

// The first element of the list with that namespace and local name, or null.
const Element* child_element(const std::vector<Element>& elements, std::string_view ns, std::string_view name);
// The trimmed text of the first matching element, or none when there is no match or its trimmed
// text is empty (later matches are not looked at).
std::optional<std::string> child_text(const std::vector<Element>& elements, std::string_view ns,
                                      std::string_view name);
// The trimmed texts of all matching elements, in order, leaving out empty ones.
std::vector<std::string> child_texts(const std::vector<Element>& elements, std::string_view ns,
                                     std::string_view name);

// The second white-space separated word of a status line ("HTTP/1.1 207 Multi-Status") read as a
// 16-bit code: ASCII digits with an optional leading "+"; none otherwise.
std::optional<std::uint16_t> status_code(std::string_view line);

}  // namespace tasks_core
