#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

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
