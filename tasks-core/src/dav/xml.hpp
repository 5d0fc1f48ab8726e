// XML answers of the CalDAV server: a namespace-aware element tree, the multistatus reader and the
// child lookups used on it.
//
// Reading is bounded by the body: a reader keeps at most a few bytes per byte of the body (see
// kXmlKeptBytesPerByte), so a small hostile answer cannot make it hold much more than it read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace tasks_core {

inline constexpr std::string_view kDavNamespace = "DAV:";
inline constexpr std::string_view kCalDavNamespace = "urn:ietf:params:xml:ns:caldav";

// Limits of the reader; a body beyond them fails to read with a text naming the limit.
inline constexpr std::size_t kXmlMaxDepth = 256;                 // nested elements
inline constexpr std::size_t kXmlMaxNamespaceBindings = 256;     // declarations in scope at once
inline constexpr std::size_t kXmlMaxElements = 10'000'000;       // elements in one body, kept or not
inline constexpr std::size_t kXmlMaxNameBytes = 1024;            // one tag or attribute name
inline constexpr std::size_t kXmlMaxAttributes = 1024;           // attributes of one tag
inline constexpr std::size_t kXmlMaxAttributeBytes = 64 * 1024;  // one attribute value as written
// What a reader may keep (elements, texts, attributes, records), counted with the bookkeeping of
// the containers that hold them: this many bytes per byte of the body, plus kXmlKeptBytesFloor.
inline constexpr std::size_t kXmlKeptBytesPerByte = 3;
inline constexpr std::size_t kXmlKeptBytesFloor = std::size_t{8} * 1024 * 1024;
// The start of the reader's text when a body would make it keep more than that.
inline constexpr std::string_view kXmlTooMuchToKeepMessage = "the XML body holds too much to keep";

// A namespace URI shared by every element it names: a document declaring a long namespace once
// holds it once, however many elements use it. Compares as its text; empty when unbound.
class NamespaceUri {
 public:
  NamespaceUri() = default;
  NamespaceUri(std::string uri);  // NOLINT: converts like a text
  NamespaceUri(std::string_view uri) : NamespaceUri(std::string(uri)) {}
  NamespaceUri(const char* uri) : NamespaceUri(std::string(uri)) {}
  explicit NamespaceUri(std::shared_ptr<const std::string> shared) : uri_(std::move(shared)) {}

  std::string_view view() const { return uri_ ? std::string_view(*uri_) : std::string_view(); }
  operator std::string_view() const { return view(); }  // NOLINT: reads like a text
  std::string str() const { return std::string(view()); }
  bool empty() const { return view().empty(); }
  friend bool operator==(const NamespaceUri& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const NamespaceUri& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const NamespaceUri& a, const NamespaceUri& b) { return a.view() == b.view(); }

 private:
  std::shared_ptr<const std::string> uri_;
};

// One element of a parsed document. Destruction is iterative, so a tree of any depth can be dropped
// without exhausting the stack; copies are deep and recursive (parsed trees are at most
// kXmlMaxDepth deep).
struct Element {
  NamespaceUri namespace_uri;  // URI bound to the element's prefix (or the default); empty when unbound
  std::string name;            // local name: the tag name after its first colon
  std::string text;            // character data directly inside, in order, never trimmed
  std::vector<std::pair<std::string, std::string>> attributes;  // (local name, normalised value)
  std::vector<Element> children;

  Element() = default;
  Element(NamespaceUri ns, std::string local_name) : namespace_uri(std::move(ns)), name(std::move(local_name)) {}
  Element(const Element&) = default;
  Element(Element&&) noexcept = default;
  Element& operator=(const Element&) = default;
  Element& operator=(Element&&) noexcept = default;
  ~Element();

  bool is(std::string_view ns, std::string_view local_name) const { return name == local_name && namespace_uri == ns; }
};

// One D:response of a multistatus body.
struct MultistatusResponse {
  std::string href;                     // the first D:href's text, trimmed
  std::vector<Element> props;           // properties of the successful (2xx) propstats, in order
  std::optional<std::uint16_t> status;  // the response's own D:status code
  // The status of every D:propstat, in order, successful or not; none for one whose D:status is
  // missing or does not read.
  std::vector<std::optional<std::uint16_t>> propstat_statuses;
};

// Reads a body into its document element. Failures are CoreError::Unexpected carrying the reader's
// text ("unbalanced XML", "unexpected end of XML document", "empty XML document", a syntax fault,
// or a limit above).
Result<Element> parse_xml_tree(std::string_view text);

// parse_xml_tree keeping only the document element and its direct children: the children's own
// children are read (and checked) but left out. For error bodies, where only those are looked at.
Result<Element> parse_xml_outline(std::string_view text);

// Reads a multistatus body into one record per D:response; fails like parse_xml_tree, and with
// "expected multistatus, got <name>" when the document element is not D:multistatus. Only what the
// records hold is kept while reading: other elements are read over and dropped at once.
Result<std::vector<MultistatusResponse>> parse_multistatus(std::string_view text);

// The first element of the list with that namespace and local name, or null.
const Element* child_element(const std::vector<Element>& elements, std::string_view ns, std::string_view name);
// The trimmed text of the first matching element, or none when there is no match or its trimmed
// text is empty (later matches are not looked at).
std::optional<std::string> child_text(const std::vector<Element>& elements, std::string_view ns, std::string_view name);
// The trimmed texts of all matching elements, in order, leaving out empty ones.
std::vector<std::string> child_texts(const std::vector<Element>& elements, std::string_view ns, std::string_view name);

// The second white-space separated word of a status line ("HTTP/1.1 207 Multi-Status") read as a
// 16-bit code: ASCII digits with an optional leading "+"; none otherwise.
std::optional<std::uint16_t> status_code(std::string_view line);

}  // namespace tasks_core
