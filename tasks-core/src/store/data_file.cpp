#include "store/data_file.hpp"

#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

namespace tasks_core {

namespace {

// One mutex per temporary file in use, created on demand and dropped when its last writer leaves.
class PathLocks {
  struct Slot {
    std::mutex mutex;
    std::size_t users = 0;
  };

 public:
  // Holds the lock of one key for its scope.
  class Hold {
   public:
    Hold(PathLocks& owner, std::string key) : owner_(owner), key_(std::move(key)), slot_(owner_.acquire(key_)) {}
    ~Hold() { owner_.release(key_, slot_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    PathLocks& owner_;
    std::string key_;
    Slot* slot_;
  };

  static PathLocks& instance() {
    static PathLocks locks;
    return locks;
  }

 private:
  Slot* acquire(const std::string& key) {
    Slot* slot;
    {
      std::lock_guard guard(table_mutex_);
      slot = &slots_[key];  // elements of an unordered_map keep their address
      ++slot->users;
    }
    slot->mutex.lock();
    return slot;
  }

  void release(const std::string& key, Slot* slot) {
    slot->mutex.unlock();
    std::lock_guard guard(table_mutex_);
    if (--slot->users == 0) slots_.erase(key);
  }

  std::mutex table_mutex_;
  std::unordered_map<std::string, Slot> slots_;
};

// The same file named in different ways ("a/../b.json", "./b.json") gives one key.
std::string lock_key(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal().string();
}

CoreError storage_error(const std::error_code& ec) { return CoreError::storage(platform::os_error_text(ec)); }

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) { return platform::read_file_bytes(path); }

Result<platform::FileBytes> read_large_file(const std::filesystem::path& path) {
  return platform::read_file_buffer(path);
}

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp.replace_extension("tmp");
  if (temp == target) temp += ".tmp";
  return temp;
}

Status write_atomic(const std::filesystem::path& target, std::string_view bytes, FileAccess access) {
  const std::filesystem::path folder = target.parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return storage_error(ec);
  }
  const std::filesystem::path temp = temporary_path_for(target);

  // Keyed by the temporary file, which is what concurrent writers would otherwise share (two
  // targets differing only in their extension share one too).
  PathLocks::Hold hold(PathLocks::instance(), lock_key(temp));
  if (Status written = platform::write_file_flushed(temp, bytes, access); !written.ok()) return written;
  std::filesystem::rename(temp, target, ec);
  if (ec) return storage_error(ec);
  return platform::flush_folder(folder);
}

}  // namespace tasks_core
