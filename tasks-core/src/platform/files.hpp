// The operating-system file calls of the core: flushed writes, private files and folders, folder flushes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/result.hpp"

namespace tasks_core {

namespace platform {

// Every file the program makes is the user's alone: files 0600, folders 0700, whatever the
// process's umask allows (the files hold task titles, notes and account names).
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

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

// Writes `bytes` to a new private file at `path`, replacing a file already there, and flushes it to
// the disk before returning. Failures are CoreError::Storage with os_error_text.
Status write_file_flushed(const std::filesystem::path& path, std::string_view bytes);

// Makes the folder and every missing folder above it, each new one private (0700); folders that
// are there already keep their permissions. Failures are CoreError::Storage with os_error_text.
Status create_private_folders(const std::filesystem::path& folder);

// Makes what the program made earlier private: a file 0600; a folder 0700 and everything in it
// alike, however deep (symbolic links are neither followed nor changed). Nothing for a missing path.
// Goes on past a failure and answers the first one (CoreError::Storage).
Status make_private(const std::filesystem::path& path);

// Makes the open file private (0600). Failures are CoreError::Storage.
Status make_open_file_private(int fd);

// Flushes the folder's own entries (a rename into it) to the disk. Failures are CoreError::Storage.
Status flush_folder(const std::filesystem::path& folder);

}  // namespace platform
}  // namespace tasks_core
