#include "platform/memory.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace tasks_core::platform {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
constexpr int kKeptMemory = 512 << 20;       // free memory at the heap's top up to this stays with the process
constexpr int kLargestHeapBlock = 32 << 20;  // the most glibc allows
constexpr int kUsualTopPad = 128 << 10;      // glibc's own
constexpr int kArenas = 1;                   // the main heap only

}  // namespace

void tune_allocator(std::size_t heap_bytes) {
  mallopt(M_TRIM_THRESHOLD, kKeptMemory);
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_ARENA_MAX, kArenas);
  if (heap_bytes < 2 * kLargePage || heap_bytes >= static_cast<std::size_t>(kKeptMemory)) return;

  // One block larger than what is left of the heap makes the allocator extend it by the block
  // and the pad; freed again, the block goes back to the top of the heap, where it stays.
  mallopt(M_TOP_PAD, static_cast<int>(heap_bytes));
  void* probe = std::malloc(std::size_t{1} << 20);
  mallopt(M_TOP_PAD, kUsualTopPad);
  if (probe == nullptr) return;
  const auto first = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);

  // The range from the block to the heap's end, when the heap is where sbrk says (glibc may have
  // had to map its memory elsewhere).
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (end <= first || end - first < heap_bytes / 2) return;
  const std::uintptr_t from = (first + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = end & ~(kLargePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void release_free_memory() { malloc_trim(0); }

}  // namespace tasks_core::platform
