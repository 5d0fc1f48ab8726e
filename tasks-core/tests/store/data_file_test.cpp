/*
 * Tests the file layer used to load and save local data. temporary_path_for names the file that
 * write_atomic writes before renaming it over the target. read_file and read_large_file go through
 * one Reader signature and must give the same answers: whole regular files up to a size limit,
 * with storage or not-found errors for everything else. Further tests cover size_text's wording,
 * the owner-only permissions of written files and new folders, make_private's recursive
 * tightening, and writers racing on one target without mixing their bytes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "store/data_file.hpp"
#include "temp_folder.hpp"

using namespace tasks_core;
namespace fs = std::filesystem;

namespace {

// Returns the permission bits only. A failed stat gives 0xFFFF, which no 0777 mask can produce, so
// any permission expectation then fails.
unsigned permissions_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 0777;
}

// Only the last extension is replaced, as in archive.tar.gz. A name without an extension,
// including a dotfile, gets ".tmp" appended.
TEST(TemporaryPath, ReplacesTheExtensionWithTmp) {
  const std::vector<std::pair<fs::path, fs::path>> cases = {
      {"/data/settings.json", "/data/settings.tmp"},
      {"/data/tasks-cache.json", "/data/tasks-cache.tmp"},
      {"/data/reminders.json", "/data/reminders.tmp"},
      {"/data/archive.tar.gz", "/data/archive.tar.tmp"},
      {"/data/notes", "/data/notes.tmp"},
      {"/data/.profile", "/data/.profile.tmp"},
      {"relative.json", "relative.tmp"},
      // A target that already ends in .tmp must not be its own temporary file.
      {"/data/scratch.tmp", "/data/scratch.tmp.tmp"},
  };
  for (const auto& [target, temp] : cases) EXPECT_EQ(temporary_path_for(target), temp) << target;
}

// Room for every file these tests read whole.
constexpr std::size_t kTestMaxBytes = 16 * 1024 * 1024;

// Adapts read_large_file to the Reader signature by copying its bytes into a string and passing
// any error through.
Result<std::string> read_large_as_string(const fs::path& path, std::size_t max_bytes) {
  Result<platform::FileBytes> large = read_large_file(path, max_bytes);
  if (!large.ok()) return large.error();
  return std::string(large->view());
}

// Both readers answer the same: read_file as a string, read_large_file in memory of its own.
using Reader = Result<std::string> (*)(const fs::path&, std::size_t);
// Each test below loops over both readers and puts the reader's name in its messages, so a failure
// shows which one differed.
const std::vector<std::pair<std::string, Reader>> kReaders = {{"read_file", read_file},
                                                              {"read_large_file", read_large_as_string}};

TEST(ReadFile, ReadsTheWholeFile) {
  TempFolder dir;
  // The 3 MiB + 17 bytes are not a multiple of 4096, so the last partial chunk is exercised as
  // well.
  std::string large(3 * 1024 * 1024 + 17, 'x');  // a few MiB
  // A letter placed every 4093 bytes depends on its position, so a chunk read into the wrong place
  // would not compare equal.
  for (std::size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>('a' + i % 26);
  // The contents are empty, an embedded NUL, exactly 4096 bytes, and the large buffer.
  const std::vector<std::string> contents = {"", std::string("a\0b", 3), std::string(4096, '#'), large};
  for (const std::string& content : contents) {
    write_file_text(dir / "data.json", content);
    for (const auto& [reader, read_with] : kReaders) {
      Result<std::string> read = read_with(dir / "data.json", kTestMaxBytes);
      ASSERT_TRUE(read.ok()) << reader;
      // EXPECT_TRUE keeps a failure from printing megabytes of both strings, and the message gives
      // just the two sizes.
      EXPECT_TRUE(*read == content) << reader << " read " << read->size() << " of " << content.size() << " bytes";
      // Exactly at the size allowed, the file is still read whole.
      read = read_with(dir / "data.json", content.size());
      ASSERT_TRUE(read.ok()) << reader;
      EXPECT_EQ(read->size(), content.size()) << reader;
    }
  }
}

// What someone put in the place of one of the program's files is refused at once, without a wait
// for a writer, without reading a device, and without reading past the size allowed.
TEST(ReadFile, RefusesAnythingButARegularFileOfTheSizeAllowed) {
  // Every refused path below is also checked for the exact reason text each reader gives.
  TempFolder dir;
  write_file_text(dir / "good.json", "{}");
  write_file_text(dir / "large.json", std::string(1001, 'x'));
  // A FIFO with no writer would block an ordinary open, so the reader must refuse it before
  // opening.
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  // The link points at an endless device; it must be refused as a link and never read through.
  fs::create_symlink("/dev/zero", dir / "zero.json");
  // Even a link to a good file is refused, because links are not followed at all.
  fs::create_symlink(dir / "good.json", dir / "link.json");
  fs::create_symlink(dir / "fifo.json", dir / "fifo-link.json");
  {
    // A file far past the size allowed is refused by its length, before anything is read.
    std::ofstream(dir / "sparse.json").close();
    // 8 << 30 gives an 8 GiB length with no data written. The length alone must be enough to
    // refuse it.
    fs::resize_file(dir / "sparse.json", std::uintmax_t{8} << 30);
  }
  struct Case {
    fs::path path;
    std::string why;
  };
  const std::vector<Case> cases = {
      {dir / "fifo.json", "it is not a regular file but a FIFO"},
      {"/dev/zero", "it is not a regular file but a character device"},
      {dir / "zero.json", "it is a symbolic link, which is not followed"},
      {dir / "link.json", "it is a symbolic link, which is not followed"},
      {dir / "fifo-link.json", "it is a symbolic link, which is not followed"},
      {dir / "large.json", "it is larger than 1000 bytes"},
      {dir / "sparse.json", "it is larger than 1000 bytes"},
  };
  for (const Case& c : cases) {
    for (const auto& [reader, read_with] : kReaders) {
      // The limit is 1000 bytes, so large.json with 1001 bytes is one byte over.
      Result<std::string> r = read_with(c.path, 1000);
      ASSERT_FALSE(r.ok()) << reader << " " << c.path;
      EXPECT_EQ(r.error().kind, CoreError::Kind::Storage) << reader << " " << c.path;
      EXPECT_EQ(r.error().text, c.why) << reader << " " << c.path;
    }
  }
  // The files themselves are left as they were.
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.json"));
  EXPECT_TRUE(fs::is_symlink(dir / "zero.json"));
  EXPECT_EQ(read_file_text(dir / "good.json"), "{}");
}

TEST(ReadFile, NamesSizesAsTheErrorsGiveThem) {
  // A unit is used only when the count divides exactly. 1025 stays in bytes, and (1 << 30) + 1024
  // is 1048577 KiB but not a whole number of GiB.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {1, "1 byte"},        {1000, "1000 bytes"},       {1024, "1 KiB"},     {64 * 1024, "64 KiB"},
      {1025, "1025 bytes"}, {4 * 1024 * 1024, "4 MiB"}, {1u << 30, "1 GiB"}, {(1u << 30) + 1024, "1048577 KiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(platform::size_text(bytes), text) << bytes;
}

TEST(ReadFile, TellsAMissingFileFromOtherFailures) {
  TempFolder dir;
  write_file_text(dir / "data.json", "{}");
  struct Case {
    fs::path path;
    CoreError::Kind kind;
  };
  // A missing file or folder is NotFound. A path that is a folder, or that goes through a file, is
  // a Storage error.
  const std::vector<Case> cases = {
      {dir / "missing.json", CoreError::Kind::NotFound},
      {dir / "no-folder" / "missing.json", CoreError::Kind::NotFound},
      {dir.path(), CoreError::Kind::Storage},                   // a folder
      {dir / "data.json" / "below", CoreError::Kind::Storage},  // a file on the way
  };
  for (const Case& c : cases) {
    for (const auto& [reader, read_with] : kReaders) {
      Result<std::string> r = read_with(c.path, kTestMaxBytes);
      ASSERT_FALSE(r.ok()) << reader << " " << c.path;
      EXPECT_EQ(r.error().kind, c.kind) << reader << " " << c.path;
      // Every error text includes the system's error in "(os error …)" form.
      EXPECT_NE(r.error().text.find("(os error "), std::string::npos) << r.error().text;
    }
  }
}

// Both missing parent folders are created by write_atomic itself.
TEST(WriteAtomic, CreatesMissingFoldersAndLeavesNoTemporaryFile) {
  TempFolder dir;
  const fs::path target = dir / "a" / "b" / "settings.json";
  ASSERT_TRUE(write_atomic(target, "{}\n").ok());
  EXPECT_EQ(read_file_text(target), "{}\n");
  // After the rename, the temporary file next to the target is gone.
  EXPECT_FALSE(fs::exists(dir / "a" / "b" / "settings.tmp"));

  // Writing again replaces the whole content, also with fewer bytes and with none.
  ASSERT_TRUE(write_atomic(target, "x").ok());
  EXPECT_EQ(read_file_text(target), "x");
  ASSERT_TRUE(write_atomic(target, "").ok());
  EXPECT_EQ(read_file_text(target), "");
}

TEST(WriteAtomic, ReplacesAStaleTemporaryFile) {
  TempFolder dir;
  // The stale temporary file is longer than the new text, so leftover bytes would show if it were
  // written over in place.
  write_file_text(dir / "settings.tmp", std::string(5000, '#'));
  write_file_text(dir / "settings.json", "old");
  ASSERT_TRUE(write_atomic(dir / "settings.json", "new").ok());
  EXPECT_EQ(read_file_text(dir / "settings.json"), "new");
  EXPECT_FALSE(fs::exists(dir / "settings.tmp"));
}

TEST(WriteAtomic, FilesAndTheFoldersMadeForThemAreTheUsersAlone) {
  TempFolder dir;
  // A stale temporary file with wide permissions must not pass them on, and the usual umask does
  // not widen anything.
  write_file_text(dir / "credentials.tmp", "stale");
  // The stale file is opened to everyone. The result must still be 0600, so its permissions must
  // not carry over.
  fs::permissions(dir / "credentials.tmp", fs::perms::all);
  fs::permissions(dir.path(), fs::perms(0755));
  // Under umask 022, ordinary creation would give 0644 files and 0755 folders. The expectations
  // below are tighter.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(write_atomic(dir / "credentials.json", "{\"a\":\"b\"}").ok());
  ASSERT_TRUE(write_atomic(dir / "a" / "b" / "settings.json", "{}").ok());
  ::umask(mask);
  for (const fs::path& file : {dir / "credentials.json", dir / "a" / "b" / "settings.json"}) {
    EXPECT_EQ(permissions_of(file), 0600u) << file;
  }
  // Folders that write_atomic creates are owner-only.
  EXPECT_EQ(permissions_of(dir / "a"), 0700u);
  EXPECT_EQ(permissions_of(dir / "a" / "b"), 0700u);
  EXPECT_EQ(permissions_of(dir.path()), 0755u) << "a folder that was there keeps its permissions";
}

TEST(MakePrivate, TightensWhatWasMadeEarlierAllTheWayDown) {
  TempFolder dir;
  const fs::path top = dir / "app";
  fs::create_directories(top / "webview" / "storage");
  write_file_text(top / "settings.json", "{}");
  write_file_text(top / "webview" / "storage" / "db.sqlite", "x");
  write_file_text(dir / "outside.txt", "not ours");
  // The link leads outside the tree, and its target keeps 0664 below.
  fs::create_symlink(dir / "outside.txt", top / "link");
  for (const fs::path& p : {top, top / "webview", top / "webview" / "storage"}) fs::permissions(p, fs::perms(0755));
  for (const fs::path& p : {top / "settings.json", top / "webview" / "storage" / "db.sqlite", dir / "outside.txt"}) {
    fs::permissions(p, fs::perms(0664));
  }
  // Folders become 0700 and files 0600 at every depth under top.
  ASSERT_TRUE(platform::make_private(top).ok());
  for (const fs::path& p : {top, top / "webview", top / "webview" / "storage"})
    EXPECT_EQ(permissions_of(p), 0700u) << p;
  for (const fs::path& p : {top / "settings.json", top / "webview" / "storage" / "db.sqlite"}) {
    EXPECT_EQ(permissions_of(p), 0600u) << p;
  }
  EXPECT_EQ(permissions_of(dir / "outside.txt"), 0664u) << "a link is not followed";
  // A path that does not exist is not an error.
  EXPECT_TRUE(platform::make_private(dir / "missing").ok());
}

TEST(WriteAtomic, FailuresAreStorageErrorsWithTheSystemsDescription) {
  TempFolder dir;
  write_file_text(dir / "plain-file", "I am a file");

  struct Case {
    const char* what;
    fs::path target;
  };
  // In both cases a plain file stands where a folder is needed, so the folders cannot be created.
  const std::vector<Case> cases = {
      {"folder is a file", dir / "plain-file" / "settings.json"},
      {"folder below a file", dir / "plain-file" / "deeper" / "settings.json"},
  };
  for (const Case& c : cases) {
    Status s = write_atomic(c.target, "{}");
    ASSERT_FALSE(s.ok()) << c.what;
    EXPECT_EQ(s.error().kind, CoreError::Kind::Storage) << c.what;
    const std::string shown = core_error_message(s.error());
    // core_error_message puts the "Could not save local data: " prefix before the system's
    // description.
    EXPECT_EQ(shown.rfind("Could not save local data: ", 0), 0u) << shown;
    EXPECT_NE(shown.find("(os error "), std::string::npos) << shown;
  }
  // The file that was in the way is not touched.
  EXPECT_EQ(read_file_text(dir / "plain-file"), "I am a file");

  // The rename fails when the target is a non-empty folder: it stays, and the temporary file with it.
  fs::create_directories(dir / "taken.json" / "inside");
  Status s = write_atomic(dir / "taken.json", "{}");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, CoreError::Kind::Storage);
  EXPECT_TRUE(fs::is_directory(dir / "taken.json" / "inside"));
  // The temporary file is written before the rename and stays behind when the rename fails.
  EXPECT_EQ(read_file_text(dir / "taken.tmp"), "{}");
}

// Each writer writes a file made of one letter of its own; any mixture of two writes would show.
TEST(WriteAtomic, ConcurrentWritersOfOneFileNeverMixTheirBytes) {
  TempFolder dir;
  const fs::path target = dir / "shared.json";
  // Two names of the same file, and a second target sharing its temporary file.
  const fs::path other_name = dir / "sub" / ".." / "shared.json";
  // shared.txt maps to the same shared.tmp as shared.json, so writes through the temporary file
  // must not collide either.
  const fs::path sibling = dir / "shared.txt";
  fs::create_directories(dir / "sub");
  constexpr int kWriters = 8;
  constexpr int kRounds = 20;
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};

  // True only for a non-empty text made of one repeated byte.
  auto uniform = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of(text[0]) == std::string::npos;
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      // Writer w writes 20000 + 3000·w copies of its own letter. For example, writer 3 writes
      // 29000 'd'.
      const std::string bytes(20000 + 3000 * w, static_cast<char>('a' + w));
      for (int r = 0; r < kRounds; ++r) {
        // Writer 0 writes only the sibling. Odd writers use the target's plain name and the other
        // even writers use the "sub/.." name.
        const fs::path& path = w == 0 ? sibling : (w % 2 ? target : other_name);
        if (!write_atomic(path, bytes).ok()) ++failures;
      }
    });
  }
  std::thread reader([&] {
    // The reader polls until every writer has joined. A read that gives "<missing>" is skipped,
    // because the target may not exist before the first rename.
    while (!done) {
      std::string text = read_file_text(target);
      if (text != "<missing>" && !uniform(text)) ++failures;
    }
  });
  for (auto& t : threads) t.join();
  done = true;
  reader.join();

  EXPECT_EQ(failures.load(), 0);
  const std::string last = read_file_text(target);
  ASSERT_TRUE(uniform(last));
  // The final text's length must match its letter. For example, 'c' means 26000 bytes.
  EXPECT_EQ(last.size(), 20000u + 3000u * static_cast<unsigned>(last[0] - 'a'));
  // Only writer 0 writes the sibling, so it must hold exactly 20000 'a'.
  EXPECT_TRUE(read_file_text(sibling) == std::string(20000, 'a')) << "the sibling target was mixed up";
  // Once every writer has finished, no temporary file is left.
  EXPECT_FALSE(fs::exists(dir / "shared.tmp"));
}

}  // namespace
