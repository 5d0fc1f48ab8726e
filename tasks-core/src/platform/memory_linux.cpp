#include <malloc.h>

#include "platform/memory.hpp"

namespace tasks_core::platform {

namespace {

constexpr int kArenas = 1;  // the main heap only

}  // namespace

void tune_allocator() { mallopt(M_ARENA_MAX, kArenas); }

void release_free_memory() { malloc_trim(0); }

}  // namespace tasks_core::platform
