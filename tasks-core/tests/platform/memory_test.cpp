#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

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

// A snapshot's text, once freed, goes back to the system at once: the allocator is not told to
// keep it.
TEST(TuneAllocator, ASnapshotSizedBlockGoesBackToTheSystemWhenFreed) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#endif
  expect_in_fresh_process([] {
    tasks_core::platform::tune_allocator();
    constexpr std::size_t kBlock = std::size_t{16} << 20;
    const auto pages = kBlock / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto* made = static_cast<char*>(std::malloc(kBlock));
    if (made == nullptr) return 1;
    std::memset(made, 1, kBlock);
    asm volatile("" : : "r"(made) : "memory");
    const auto block = reinterpret_cast<std::uintptr_t>(made);
    if (resident_pages(block, kBlock) + 1 < pages) return 2;
    std::free(made);
    return resident_pages(block, kBlock) <= 1 ? 0 : 3;
  });
}

// The blocks of a reply's parse, made and freed on a thread of their own below a block that stays,
// stay with the process when freed and go back to the system on release.
TEST(TuneAllocator, FreedMemoryOfAnyThreadGoesBackToTheSystemOnRelease) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#endif
  expect_in_fresh_process([] {
    tasks_core::platform::tune_allocator();
    constexpr std::size_t kBlock = std::size_t{64} << 10;
    constexpr std::size_t kBlocks = 256;
    std::vector<std::uintptr_t> blocks;
    blocks.reserve(kBlocks);
    std::uintptr_t kept = 0;
    std::thread([&] {
      for (std::size_t i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<char*>(std::malloc(kBlock));
        if (block == nullptr) return;
        std::memset(block, 1, kBlock);
        asm volatile("" : : "r"(block) : "memory");
        blocks.push_back(reinterpret_cast<std::uintptr_t>(block));
      }
      // The highest block stays, so that the memory of the others is not the heap's free top.
      std::sort(blocks.begin(), blocks.end());
      kept = blocks.back();
      blocks.pop_back();
      for (std::uintptr_t block : blocks) std::free(reinterpret_cast<void*>(block));
    }).join();
    if (kept == 0) return 1;
    // Whole pages of a block: 15 or 16. Freed, they stay; released, each block keeps at most the
    // page where the allocator writes its own record of the free memory.
    std::size_t resident = 0;
    for (std::uintptr_t block : blocks) resident += resident_pages(block, kBlock);
    if (resident < blocks.size() * 15) return 2;
    tasks_core::platform::release_free_memory();
    bool released = true;
    for (std::uintptr_t block : blocks) released = released && resident_pages(block, kBlock) <= 1;
    std::free(reinterpret_cast<void*>(kept));
    return released ? 0 : 3;
  });
}
