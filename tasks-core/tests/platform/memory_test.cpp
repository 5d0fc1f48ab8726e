#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/memory.hpp"

namespace {

// The settings hold for the whole process and must come before any other thread ran, as they do
// in the program: a child forked from this test program would inherit the arenas of the threads
// that earlier tests ran (a new thread takes one of those over, whatever the settings say), so the
// check runs in a fresh start of the program (a death test in its "threadsafe" style starts it
// again with only this test) and answers through its exit code.
void expect_in_fresh_process(int (*check)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(check()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

TEST(TuneAllocator, ASnapshotSizedBlockComesFromTheHeapAndIsTakenAgainAfterItsRelease) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#endif
  expect_in_fresh_process([] {
    tasks_core::platform::tune_allocator();
    constexpr std::size_t kBlock = std::size_t{16} << 20;
    const std::size_t mapped = mallinfo2().hblks;
    void* first = std::malloc(kBlock);
    if (first == nullptr) return 1;
    if (mallinfo2().hblks != mapped) return 2;  // a mapping of its own
    std::free(first);
    const std::size_t heap = mallinfo2().arena;
    void* again = std::malloc(kBlock);
    const bool reused = again == first && mallinfo2().arena == heap;
    std::free(again);
    return reused ? 0 : 3;
  });
}

namespace {

// How many whole pages of [begin, begin + size) this process holds in memory; a page that is no
// longer mapped, or mapped with nothing behind it, is back with the system. Only the range counts:
// the rest of the process (its program's and libraries' pages, which the kernel drops and reads
// back as other processes need memory) cannot change the answer.
std::size_t resident_pages(std::uintptr_t begin, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::size_t resident = 0;
  for (std::uintptr_t at = (begin + page - 1) & ~(page - 1); at + page <= begin + size; at += page) {
    unsigned char state = 0;
    // Fails with ENOMEM where nothing is mapped any more.
    if (mincore(reinterpret_cast<void*>(at), page, &state) == 0 && (state & 1U) != 0) ++resident;
  }
  return resident;
}

}  // namespace

TEST(TuneAllocator, FreedMemoryOfAnyThreadGoesBackToTheSystemOnRelease) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#endif
  expect_in_fresh_process([] {
    tasks_core::platform::tune_allocator();
    constexpr std::size_t kBlock = std::size_t{24} << 20;
    const auto pages = kBlock / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Made, written and freed on a thread of its own, as a reply's text is.
    std::uintptr_t block = 0;
    std::thread([&block] {
      auto* made = static_cast<char*>(std::malloc(kBlock));
      if (made == nullptr) return;
      std::memset(made, 1, kBlock);
      // The block is seen as used: the compiler may not leave it out.
      asm volatile("" : : "r"(made) : "memory");
      block = reinterpret_cast<std::uintptr_t>(made);
      std::free(made);
    }).join();
    if (block == 0) return 1;
    // Freed, the block stays with the process; released, it goes back, all but the page
    // that may hold the heap's new end.
    if (resident_pages(block, kBlock) + 1 < pages) return 2;
    tasks_core::platform::release_free_memory();
    return resident_pages(block, kBlock) <= 1 ? 0 : 3;
  });
}
