#include "store/data_file.hpp"

#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "dates/dates.hpp"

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

// More copies of one file within one second than anyone makes by accident.
constexpr int kMaxKeptPerSecond = 100;

CoreError storage_error(const std::error_code& ec) { return CoreError::storage(platform::os_error_text(ec)); }

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  return platform::read_file_bytes(path, max_bytes);
}

Result<platform::FileBytes> read_large_file(const std::filesystem::path& path, std::size_t max_bytes) {
  return platform::read_file_buffer(path, max_bytes);
}

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp.replace_extension("tmp");
  if (temp == target) temp += ".tmp";
  return temp;
}

Status write_atomic(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path folder = target.parent_path();
  std::error_code ec;
  if (Status made = platform::create_private_folders(folder); !made.ok()) return made;
  const std::filesystem::path temp = temporary_path_for(target);

  // Keyed by the temporary file, which is what concurrent writers would otherwise share (two
  // targets differing only in their extension share one too).
  PathLocks::Hold hold(PathLocks::instance(), lock_key(temp));
  if (Status written = platform::write_file_flushed(temp, bytes); !written.ok()) return written;
  std::filesystem::rename(temp, target, ec);
  if (ec) return storage_error(ec);
  return platform::flush_folder(folder);
}

namespace {

// The names keep_beside and write_beside try in turn: "<stem>.<UTC time>[-n].<what>.json".
std::filesystem::path beside_name(const std::filesystem::path& file, const std::string& stem, std::string_view what,
                                  int n) {
  return file.parent_path() / (stem + (n > 1 ? "-" + std::to_string(n) : "") + "." + std::string(what) + ".json");
}

}  // namespace

Result<std::filesystem::path> write_beside(const std::filesystem::path& file, std::string_view what,
                                           std::string_view bytes) {
  const std::string stem = file.stem().string() + "." + utc_stamp(now());
  for (int n = 1; n <= kMaxKeptPerSecond; ++n) {
    const std::filesystem::path kept = beside_name(file, stem, what, n);
    Result<bool> made = platform::create_file_flushed(kept, bytes);
    if (!made.ok()) return std::move(made).error();
    if (!*made) continue;
    if (Status flushed = platform::flush_folder(file.parent_path()); !flushed.ok()) return flushed.error();
    return kept;
  }
  return CoreError::storage("no free name beside " + file.string());
}

Result<std::filesystem::path> keep_beside(const std::filesystem::path& file, std::string_view what, KeepBeside how) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(file, ec);
  if (!std::filesystem::exists(status)) {
    return CoreError::not_found(platform::os_error_text(std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  // Only a regular file is copied: a link, a FIFO or a device in the file's place is kept aside
  // itself, under its second name alone (a copy would follow the link or wait on the FIFO).
  const bool regular = std::filesystem::is_regular_file(status);
  if (!regular) how = KeepBeside::Move;
  const std::string stem = file.stem().string() + "." + utc_stamp(now());
  for (int n = 1; n <= kMaxKeptPerSecond; ++n) {
    const std::filesystem::path kept = beside_name(file, stem, what, n);
    // Both ways make the new name only when it is free, so nothing is ever replaced. A move takes
    // a second name for the file (a file system without hard links gets a copy); a copy is one
    // from the start, which a later change of the file in place does not reach.
    ec.clear();
    if (how == KeepBeside::Move) std::filesystem::create_hard_link(file, kept, ec);
    if (ec == std::errc::file_exists) continue;
    if (ec && !regular) return storage_error(ec);
    if (how == KeepBeside::Copy || ec) {
      std::error_code copy_error;
      std::filesystem::copy_file(file, kept, std::filesystem::copy_options::none, copy_error);
      if (copy_error == std::errc::file_exists) continue;
      if (copy_error) return storage_error(copy_error);
      (void)platform::make_private(kept);
    }
    if (how == KeepBeside::Move) {
      std::filesystem::remove(file, ec);
      if (ec) {
        std::error_code ignored;
        std::filesystem::remove(kept, ignored);
        return storage_error(ec);
      }
    }
    if (Status flushed = platform::flush_folder(file.parent_path()); !flushed.ok()) return flushed.error();
    return kept;
  }
  return CoreError::storage("no free name beside " + file.string());
}

SetAside set_aside_corrupt(const std::filesystem::path& file, std::string_view target, std::string_view label,
                           std::string_view reason, std::string_view after) {
  log_warn(target, "{} {} is unreadable ({}); starting fresh", label, file.string(), reason);
  Result<std::filesystem::path> aside = keep_beside(file, "corrupt", KeepBeside::Move);
  if (!aside.ok()) {
    log_error(target, "{} {} could not be moved aside ({}){}", label, file.string(), aside.error().text, after);
    return SetAside{std::nullopt, aside.error().text};
  }
  log_info(target, "{} {} was moved aside to {}", label, file.string(), aside->string());
  return SetAside{std::move(aside).value(), {}};
}

}  // namespace tasks_core
