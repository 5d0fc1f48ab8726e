// Fuzzes the XML reader and the multistatus reader built on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dav/xml.hpp"
#include "fuzz_check.hpp"

using namespace tasks_core;

namespace {

// Walks the tree without recursion, asking the lookups the CalDAV client uses at every level.
std::size_t visit(const Element& root) {
  std::size_t count = 0;
  std::vector<std::pair<const Element*, std::size_t>> pending{{&root, 1}};
  while (!pending.empty()) {
    const auto [element, depth] = pending.back();
    pending.pop_back();
    ++count;
    FUZZ_CHECK(depth <= kXmlMaxDepth, "depth stays within the reader's limit");
    (void)child_text(element->children, kDavNamespace, "href");
    (void)child_texts(element->children, kDavNamespace, "href");
    (void)child_element(element->children, kCalDavNamespace, "calendar-data");
    (void)status_code(element->text);
    for (const Element& child : element->children) pending.emplace_back(&child, depth + 1);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<Element> tree = parse_xml_tree(text);
  Result<std::vector<MultistatusResponse>> records = parse_multistatus(text);
  if (!tree) {
    FUZZ_CHECK(tree.error().kind == CoreError::Kind::Unexpected, "reader errors are Unexpected");
    FUZZ_CHECK(!records.ok(), "multistatus fails where the tree fails");
    return 0;
  }
  const std::size_t count = visit(*tree);
  {
    const Element copy = *tree;  // deep copy, then iterative teardown
    FUZZ_CHECK(visit(copy) == count, "a copy holds the same elements");
  }
  if (records) {
    FUZZ_CHECK(tree->is(kDavNamespace, "multistatus"), "only a multistatus document gives records");
    for (const MultistatusResponse& record : *records) {
      for (const Element& prop : record.props) (void)visit(prop);
    }
  } else {
    FUZZ_CHECK(!tree->is(kDavNamespace, "multistatus"), "a multistatus document gives records");
  }
  return 0;
}
