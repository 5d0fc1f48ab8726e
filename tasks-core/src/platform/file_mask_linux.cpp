#include "platform/file_mask.hpp"

#include <sys/stat.h>

namespace tasks_core::platform {
namespace {

// The umask before keep_new_files_private; written once, before other threads start.
mode_t user_file_mask = 022;
bool file_mask_kept = false;

}  // namespace

void keep_new_files_private() {
  const mode_t previous = ::umask(077);
  if (!file_mask_kept) user_file_mask = previous;
  file_mask_kept = true;
}

void restore_user_file_mask() {
  if (file_mask_kept) ::umask(user_file_mask);
}

}  // namespace tasks_core::platform
