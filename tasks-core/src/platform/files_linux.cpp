#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace tasks_core::platform {

namespace {

CoreError errno_error(int code) {
  return CoreError::storage(os_error_text(std::error_code(code, std::system_category())));
}

// Closes the descriptor when the scope ends, unless it was closed by hand.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() { return std::exchange(fd_, -1); }
  // Closes now and answers the error code of close (0 when it worked).
  int close_now() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

CoreError open_error(int code) {
  if (code == ENOENT) return CoreError::not_found(os_error_text(std::error_code(code, std::system_category())));
  // O_NOFOLLOW answers ELOOP for a link at the name itself.
  if (code == ELOOP) return CoreError::storage("it is a symbolic link, which is not followed");
  return errno_error(code);
}

std::string_view kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something else";
}

// Opens the file for reading without following a link at its name and without waiting for a
// writer (a FIFO) or a device, and answers it only when it is a regular file of at most
// `max_bytes` bytes, with its length.
Result<std::size_t> open_regular(const std::filesystem::path& path, std::size_t max_bytes, Descriptor& fd) {
  fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return open_error(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return errno_error(errno);
  if (S_ISDIR(info.st_mode)) return errno_error(EISDIR);
  if (!S_ISREG(info.st_mode))
    return CoreError::storage("it is not a regular file but " + std::string(kind_of(info.st_mode)));
  const auto length = static_cast<std::size_t>(info.st_size);
  if (length > max_bytes) return CoreError::storage("it is larger than " + size_text(max_bytes));
  return length;
}

// Reads the regular file to its end into `buffer` (sized from its length, one byte more so that
// the end is seen without growing; a file that grows meanwhile is still read whole, up to
// `max_bytes`). `grow(buffer, n)` makes room for n bytes in all, keeping those read, and answers
// false when memory runs out; `data(buffer)` is the start of the room. Answers the number of bytes
// read.
template <class Buffer, class Grow, class Data>
Result<std::size_t> read_all(const std::filesystem::path& path, std::size_t max_bytes, Buffer& buffer, Grow grow,
                             Data data) {
  Descriptor fd(-1);
  Result<std::size_t> expected = open_regular(path, max_bytes, fd);
  if (!expected.ok()) return expected;
  std::size_t room = *expected > 0 ? *expected + 1 : 16384;
  if (room > max_bytes) room = max_bytes + 1;
  if (!grow(buffer, room)) return errno_error(ENOMEM);
  std::size_t used = 0;
  for (;;) {
    if (used == room) {
      if (used > max_bytes) return CoreError::storage("it is larger than " + size_text(max_bytes));
      room = room > max_bytes / 2 ? max_bytes + 1 : room * 2;
      if (!grow(buffer, room)) return errno_error(ENOMEM);
    }
    ssize_t n = ::read(fd.get(), data(buffer) + used, room - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > max_bytes) return CoreError::storage("it is larger than " + size_text(max_bytes));
  return used;
}

}  // namespace

std::string os_error_text(std::error_code error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  if (bytes >= kKiB * kKiB * kKiB && bytes % (kKiB * kKiB * kKiB) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

Result<std::string> read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes) {
  std::string bytes;
  Result<std::size_t> used = read_all(
      path, max_bytes, bytes,
      [](std::string& b, std::size_t n) {
        b.resize(n);
        return true;
      },
      [](std::string& b) { return b.data(); });
  if (!used.ok()) return used.error();
  bytes.resize(*used);
  return bytes;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void FileBytes::release() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool FileBytes::grow(std::size_t capacity) {
  if (capacity <= capacity_) return true;
  void* memory = std::realloc(data_, capacity);
  if (memory == nullptr) return false;
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return true;
}

Result<FileBytes> read_file_buffer(const std::filesystem::path& path, std::size_t max_bytes) {
  FileBytes bytes;
  Result<std::size_t> used = read_all(
      path, max_bytes, bytes, [](FileBytes& b, std::size_t n) { return b.grow(n); },
      [](FileBytes& b) { return b.data_; });
  if (!used.ok()) return used.error();
  bytes.size_ = *used;
  return bytes;
}

namespace {

// Writes the bytes into the new file and flushes them to the disk, then closes it.
Status write_and_flush(Descriptor& fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  while (::fsync(fd.get()) != 0) {
    if (errno != EINTR) return errno_error(errno);
  }
  if (int rc = fd.close_now(); rc != 0 && rc != EINTR) return errno_error(rc);
  return {};
}

}  // namespace

Status write_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
  // A file left there earlier is removed rather than truncated: the new file then never inherits
  // wider permissions, and a link placed at that name is never followed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_error(errno);
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode));
  if (fd.get() < 0) return errno_error(errno);
  return write_and_flush(fd, bytes);
}

Result<bool> create_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode));
  if (fd.get() < 0) return errno == EEXIST ? Result<bool>(false) : Result<bool>(errno_error(errno));
  if (Status written = write_and_flush(fd, bytes); !written.ok()) {
    ::unlink(path.c_str());
    return written.error();
  }
  return true;
}

Status create_private_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    return S_ISDIR(info.st_mode) ? Status{} : errno_error(ENOTDIR);
  }
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (Status made = create_private_folders(parent); !made.ok()) return made;
  }
  if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return errno_error(errno);
  // The umask may have taken bits away, never added them; the mode is set in full all the same.
  if (::chmod(folder.c_str(), kPrivateFolderMode) != 0) return errno_error(errno);
  return {};
}

Status make_private(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? Status{} : errno_error(errno);
  if (S_ISLNK(info.st_mode)) return {};
  Status first;
  const auto note = [&first](Status status) {
    if (first.ok() && !status.ok()) first = std::move(status);
  };
  const mode_t wanted = S_ISDIR(info.st_mode) ? kPrivateFolderMode : kPrivateFileMode;
  if ((info.st_mode & 07777) != wanted && ::chmod(path.c_str(), wanted) != 0) note(errno_error(errno));
  if (S_ISDIR(info.st_mode)) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      note(make_private(it->path()));
    }
    if (ec) note(errno_error(ec.value()));
  }
  return first;
}

Status make_open_file_private(int fd) {
  if (::fchmod(fd, kPrivateFileMode) != 0) return errno_error(errno);
  return {};
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void AppendFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

Result<AppendFile> AppendFile::open(const std::filesystem::path& path) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0;; ++attempt) {
    Descriptor fd(::open(path.c_str(), kFlags, kPrivateFileMode));
    const int code = fd.get() < 0 ? errno : 0;
    struct stat info {};
    if (code == 0 && ::fstat(fd.get(), &info) != 0) return errno_error(errno);
    if (code == 0 && S_ISREG(info.st_mode)) {
      if (Status made = make_open_file_private(fd.get()); !made.ok()) return made.error();
      AppendFile file;
      file.fd_ = fd.release();
      file.size_ = static_cast<std::size_t>(info.st_size);
      return file;
    }
    // A link (ELOOP), a FIFO without a reader (ENXIO) or anything else opened that is no regular
    // file: once, it is taken away and the name opened again.
    const bool foreign = code == ELOOP || code == ENXIO || (code == 0 && !S_ISDIR(info.st_mode));
    if (!foreign || attempt > 0) return errno_error(code != 0 ? code : EISDIR);
    fd.reset(-1);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_error(errno);
  }
}

Status AppendFile::append(std::string_view bytes) {
  if (fd_ < 0) return errno_error(EBADF);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::size_t>(n);
  }
  return {};
}

Status flush_folder(const std::filesystem::path& folder) {
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
  Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return errno_error(errno);
  while (::fsync(fd.get()) != 0) {
    // Some file systems cannot flush a folder; the rename then is as durable as they make it.
    if (errno == EINVAL || errno == ENOTSUP) break;
    if (errno != EINTR) return errno_error(errno);
  }
  return {};
}

}  // namespace tasks_core::platform
