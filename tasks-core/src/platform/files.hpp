// The operating-system file calls of the core: flushed writes, owner-only files and folder flushes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/result.hpp"

namespace tasks_core {

// Who may read a file the core creates.
enum class FileAccess : std::uint8_t {
  Normal,     // the usual permissions for new files
  OwnerOnly,  // the user alone (files holding secrets)
};

namespace platform {

// The operating system's description of an error with its code: "Permission denied (os error 13)".
std::string os_error_text(std::error_code error);

// The whole content of a file. A missing file (or folder on the way) is CoreError::NotFound, any
// other failure CoreError::Storage; both carry os_error_text.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// A file's bytes, for a large file read once and then dropped (the cache). Unlike a string, the
// memory is not zero-filled before the read. Move-only; the memory goes back to the allocator when
// the object ends or release() is called, where what is built from the bytes next can take it
// again (pages already in use cost no further faults).
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { release(); }

  std::string_view view() const { return {data_, size_}; }
  void release();

 private:
  friend Result<FileBytes> read_file_buffer(const std::filesystem::path& path);
  // Room for at least `capacity` bytes, keeping those read so far; false when memory runs out.
  bool grow(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes mapped at data_
};

// The whole content of a file, as read_file_bytes answers it (the same errors), in a FileBytes.
// Running out of memory is CoreError::Storage.
Result<FileBytes> read_file_buffer(const std::filesystem::path& path);

// Writes `bytes` to a new file at `path`, replacing a file already there, and flushes it to the disk
// before returning. Failures are CoreError::Storage with os_error_text.
Status write_file_flushed(const std::filesystem::path& path, std::string_view bytes, FileAccess access);

// Flushes the folder's own entries (a rename into it) to the disk. Failures are CoreError::Storage.
Status flush_folder(const std::filesystem::path& folder);

}  // namespace platform
}  // namespace tasks_core
