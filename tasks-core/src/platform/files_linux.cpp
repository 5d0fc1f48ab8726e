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
  // Closes now and answers the error code of close (0 when it worked).
  int close_now() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The regular file's length from fstat, or 0 when it tells nothing (a pipe, an empty or special file).
std::size_t expected_length(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    return static_cast<std::size_t>(info.st_size);
  return 0;
}

Descriptor open_for_reading(const std::filesystem::path& path) {
  return Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

CoreError open_error(int code) {
  if (code == ENOENT) return CoreError::not_found(os_error_text(std::error_code(code, std::system_category())));
  return errno_error(code);
}

// Reads the descriptor to its end into `buffer` (sized from the file's length, one byte more so
// that the end is seen without growing; a file that grows meanwhile is still read whole).
// `grow(buffer, n)` makes room for n bytes in all, keeping those read, and answers false when
// memory runs out; `data(buffer)` is the start of the room. Answers the number of bytes read.
template <class Buffer, class Grow, class Data>
Result<std::size_t> read_all(int fd, Buffer& buffer, Grow grow, Data data) {
  const std::size_t expected = expected_length(fd);
  std::size_t room = expected > 0 ? expected + 1 : 16384;
  if (!grow(buffer, room)) return errno_error(ENOMEM);
  std::size_t used = 0;
  for (;;) {
    if (used == room) {
      room *= 2;
      if (!grow(buffer, room)) return errno_error(ENOMEM);
    }
    ssize_t n = ::read(fd, data(buffer) + used, room - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);  // a folder answers EISDIR here
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  return used;
}

}  // namespace

std::string os_error_text(std::error_code error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  Descriptor fd = open_for_reading(path);
  if (fd.get() < 0) return open_error(errno);
  std::string bytes;
  Result<std::size_t> used = read_all(
      fd.get(), bytes,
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

Result<FileBytes> read_file_buffer(const std::filesystem::path& path) {
  Descriptor fd = open_for_reading(path);
  if (fd.get() < 0) return open_error(errno);
  FileBytes bytes;
  Result<std::size_t> used = read_all(
      fd.get(), bytes, [](FileBytes& b, std::size_t n) { return b.grow(n); }, [](FileBytes& b) { return b.data_; });
  if (!used.ok()) return used.error();
  bytes.size_ = *used;
  return bytes;
}

Status write_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
  // A file left there earlier is removed rather than truncated: the new file then never inherits
  // wider permissions, and a link placed at that name is never followed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_error(errno);
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode));
  if (fd.get() < 0) return errno_error(errno);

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
