#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tasks_core::platform {

namespace {

CoreError errno_error(int code) { return CoreError::storage(os_error_text(std::error_code(code, std::system_category()))); }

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

}  // namespace

std::string os_error_text(std::error_code error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int code = errno;
    if (code == ENOENT) return CoreError::not_found(os_error_text(std::error_code(code, std::system_category())));
    return errno_error(code);
  }
  // Read straight into the result, sized from the file's length (one byte more, so that the end
  // is seen without growing); a file that grows meanwhile is still read whole.
  struct stat info {};
  std::size_t expected = 0;
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<std::size_t>(info.st_size);
  }
  std::string bytes(expected > 0 ? expected + 1 : 16384, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);  // a folder answers EISDIR here
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

Status write_file_flushed(const std::filesystem::path& path, std::string_view bytes, FileAccess access) {
  // A file left there earlier is removed rather than truncated: the new file then never inherits
  // wider permissions, and a link placed at that name is never followed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_error(errno);
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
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
