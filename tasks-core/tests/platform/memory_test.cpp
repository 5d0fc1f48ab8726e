#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/memory.hpp"

namespace {

// The settings hold for the whole process: the check runs in a child of its own and answers
// through its exit code.
int in_child(int (*check)()) {
  const pid_t child = fork();
  if (child == 0) _exit(check());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(TuneAllocator, ASnapshotSizedBlockComesFromTheHeapAndIsTakenAgainAfterItsRelease) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#endif
  EXPECT_EQ(in_child([] {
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
            }),
            0);
}

namespace {

// Resident pages of this process, in bytes.
std::size_t resident_bytes() {
  long pages = 0;
  long resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
  std::fclose(statm);
  return read ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

TEST(TuneAllocator, FreedMemoryOfAnyThreadGoesBackToTheSystemOnRelease) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#endif
  EXPECT_EQ(in_child([] {
              tasks_core::platform::tune_allocator();
              constexpr std::size_t kBlock = std::size_t{24} << 20;
              // Made, written and freed on a thread of its own, as a reply's text is.
              std::thread([] {
                auto* block = static_cast<char*>(std::malloc(kBlock));
                if (block == nullptr) return;
                std::memset(block, 1, kBlock);
                // The block is seen as used: the compiler may not leave it out.
                asm volatile("" : : "r"(block) : "memory");
                std::free(block);
              }).join();
              const std::size_t kept = resident_bytes();
              tasks_core::platform::release_free_memory();
              const std::size_t after = resident_bytes();
              if (kept == 0 || after == 0) return 1;
              return kept - std::min(kept, after) >= kBlock / 2 ? 0 : 2;
            }),
            0);
}
