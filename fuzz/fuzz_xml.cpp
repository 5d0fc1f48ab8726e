// Fuzzes the XML reader and the multistatus reader built on it, and holds their memory to at most
// four times the body plus 16 MiB: an input with two 0xFF bytes is "head 0xFF piece 0xFF tail",
// read as the head, the piece repeated to about 2 MiB, and the tail.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dav/xml.hpp"
#include "fuzz_check.hpp"

using namespace tasks_core;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Heap bytes in use, counted by the allocator's hooks, and their peak since the last reset.
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
std::atomic<bool> counting{false};

void on_malloc(const volatile void*, std::size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  const std::size_t now = live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void on_free(const volatile void* pointer) {
  if (!counting.load(std::memory_order_relaxed) || pointer == nullptr) return;
  const std::size_t size = __sanitizer_get_allocated_size(pointer);
  std::size_t live = live_bytes.load(std::memory_order_relaxed);
  // Blocks allocated before counting began are not in the count.
  while (!live_bytes.compare_exchange_weak(live, live - std::min(live, size), std::memory_order_relaxed)) {
  }
}

// The heap peak of `read` above what was in use when it began.
template <class Read>
std::size_t peak_of(Read&& read) {
  live_bytes = 0;
  peak_bytes = 0;
  counting = true;
  read();
  counting = false;
  return peak_bytes.load();
}

// The body an input with two 0xFF bytes stands for, or none.
std::optional<std::string> expanded(std::string_view input) {
  const std::size_t first = input.find('\xFF');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = input.find('\xFF', first + 1);
  if (second == std::string_view::npos || second == first + 1) return std::nullopt;
  const std::string_view piece = input.substr(first + 1, second - first - 1);
  std::string body;
  body.reserve(2 * kMiB + input.size());
  body.append(input.substr(0, first));
  while (body.size() + piece.size() <= 2 * kMiB) body.append(piece);
  body.append(input.substr(second + 1));
  return body;
}

// Both readers stay within the figure on a large body.
void check_memory(const std::string& body) {
  const std::size_t bound = 4 * body.size() + 16 * kMiB;
  const std::size_t multistatus = peak_of([&] { (void)parse_multistatus(body); });
  FUZZ_CHECK(multistatus <= bound, "the multistatus reader keeps at most four times the body plus 16 MiB");
  const std::size_t tree = peak_of([&] { (void)parse_xml_tree(body); });
  FUZZ_CHECK(tree <= bound, "the tree reader keeps at most four times the body plus 16 MiB");
}

bool too_much_to_keep(const CoreError& error) { return error.text.rfind(kXmlTooMuchToKeepMessage, 0) == 0; }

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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto body = expanded(text)) check_memory(*body);

  Result<Element> tree = parse_xml_tree(text);
  Result<std::vector<MultistatusResponse>> records = parse_multistatus(text);
  if (!tree) {
    FUZZ_CHECK(tree.error().kind == CoreError::Kind::Unexpected, "reader errors are Unexpected");
    // The tree keeps everything, the multistatus reader only its records: only the tree may
    // find a body too large to keep.
    FUZZ_CHECK(!records.ok() || too_much_to_keep(tree.error()), "multistatus fails where the tree fails");
    return 0;
  }
  if (!records) {
    FUZZ_CHECK(!too_much_to_keep(records.error()), "what the tree holds, the multistatus reader holds too");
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
