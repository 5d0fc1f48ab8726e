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

// The whole content of one of the program's own files, read only when it is a regular file of at
// most `max_bytes` bytes. The name is opened without following a symbolic link and without waiting,
// so that what someone put in the file's place never hangs or floods the reader: a link (to a
// device, a FIFO or anything else), a FIFO, a device, a socket or a folder is refused at once, and
// so is a file past the size (also one that grows past it while it is read). A missing file (or
// folder on the way) is CoreError::NotFound; every other failure CoreError::Storage with a text
// that says why: "it is a symbolic link, which is not followed", "it is not a regular file but a
// FIFO", "it is larger than 64 KiB", or os_error_text.
Result<std::string> read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes);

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
  friend Result<FileBytes> read_file_buffer(const std::filesystem::path& path, std::size_t max_bytes);
  // Room for at least `capacity` bytes, keeping those read so far; false when memory runs out.
  bool grow(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes mapped at data_
};

// The whole content of a file, as read_file_bytes answers it (the same rules and errors), in a
// FileBytes. Running out of memory is CoreError::Storage.
Result<FileBytes> read_file_buffer(const std::filesystem::path& path, std::size_t max_bytes);

// "64 KiB", "1 GiB", "300 bytes": a size as the errors above name it.
std::string size_text(std::size_t bytes);

// Writes `bytes` to a new private file at `path`, replacing a file already there, and flushes it to
// the disk before returning. Failures are CoreError::Storage with os_error_text.
Status write_file_flushed(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` to a new private file at `path` and flushes it to the disk, only when nothing has
// that name: answers false, writing nothing, when the name is taken. Failures are
// CoreError::Storage with os_error_text (a file left half written is removed).
Result<bool> create_file_flushed(const std::filesystem::path& path, std::string_view bytes);

// Makes the folder and every missing folder above it, each new one private (0700); folders that
// are there already keep their permissions. Failures are CoreError::Storage with os_error_text.
Status create_private_folders(const std::filesystem::path& folder);

// Makes what the program made earlier private: a file 0600; a folder 0700 and everything in it
// alike, however deep (symbolic links are neither followed nor changed). Nothing for a missing path.
// Goes on past a failure and answers the first one (CoreError::Storage).
Status make_private(const std::filesystem::path& path);

// Makes the open file private (0600). Failures are CoreError::Storage.
Status make_open_file_private(int fd);

// One of the program's own files opened for appending (the log). Move-only; closes when it ends.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() { close(); }

  // Opens the regular file at `path` for appending, made private (0600), created when missing. The
  // name is opened without following a link and without waiting: a link, a FIFO, a device or a
  // socket found there is not the program's file and is removed (a link's target is never
  // touched), and a new file is made in its place. Failures (a folder at the name, no access) are
  // CoreError::Storage.
  static Result<AppendFile> open(const std::filesystem::path& path);

  bool is_open() const { return fd_ >= 0; }
  // The file's length: what it held when opened and what was appended since.
  std::size_t size() const { return size_; }
  // Appends all the bytes; failures are CoreError::Storage.
  Status append(std::string_view bytes);
  void close();

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

// Flushes the folder's own entries (a rename into it) to the disk. Failures are CoreError::Storage.
Status flush_folder(const std::filesystem::path& folder);

}  // namespace platform
}  // namespace tasks_core
