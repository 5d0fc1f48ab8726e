/*
 * Checks that a StorePreload built for one cache path hands back that file's store from take,
 * reads any other path when asked for it, and reads its own file again on a second take. The cache
 * files are written into a temporary folder.
 */
#include "shell/store_preload.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "store/cache_file.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {
namespace {

// A cache file holding one entry under `href`.
std::filesystem::path cache_with(const tasks_core::TempFolder& folder, const std::string& name, const std::string& href) {
  tasks_core::Store store;
  store.path = folder / name;
  put_entry(store, href, tasks_core::EntryState::Created);
  const auto bytes = tasks_core::serialize_cache(store);
  EXPECT_TRUE(bytes.has_value());
  // The path returned is the one serialize_cache reports in its result, not the one set on the
  // store above.
  tasks_core::write_file_text(bytes->path, bytes->bytes);
  return bytes->path;
}

bool holds(const tasks_core::Store& store, const std::string& href) {
  return store.entries.contains(tasks_core::task_key(href));
}

TEST(StorePreload, AnswersTheFileItReadAndReadsAnyOtherPathWhenTaken) {
  tasks_core::TempFolder folder;
  const auto read_ahead = cache_with(folder, "ahead.json", "/ahead.ics");
  const auto other = cache_with(folder, "other.json", "/other.ics");
  StorePreload preload(read_ahead);
  // Taking a different path first leaves the later take of the read-ahead path with the read-ahead
  // file's entry.
  EXPECT_TRUE(holds(preload.take(other), "/other.ics"));
  const tasks_core::Store taken = preload.take(read_ahead);
  EXPECT_TRUE(holds(taken, "/ahead.ics"));
  EXPECT_EQ(taken.path, read_ahead);
  EXPECT_TRUE(holds(preload.take(read_ahead), "/ahead.ics")) << "a second take reads the file again";
}

}  // namespace
}  // namespace quorvel::test
