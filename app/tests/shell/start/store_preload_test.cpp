#include "shell/start/store_preload.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.hpp"
#include "store/cache_file.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {
namespace {

// A cache file at `path` holding the given hrefs.
void save_store(const std::filesystem::path& path, std::initializer_list<std::string> hrefs) {
  tasks_core::Store store;
  for (const std::string& href : hrefs) put_entry(store, href, tasks_core::EntryState::Synced);
  store.path = path;
  ASSERT_TRUE(tasks_core::save_cache(store).ok());
}

TEST(StorePreloadTest, TheStoreReadAheadIsTakenOnlyForItsOwnFileAndOnlyOnce) {
  tasks_core::TempFolder folder;
  const auto first = folder.path() / "first.json";
  const auto second = folder.path() / "second.json";
  save_store(first, {"/a.ics"});
  save_store(second, {"/b.ics", "/c.ics"});

  StorePreload preload(first);
  // Written after the read ahead began: a second take reads the file as it is now.
  tasks_core::Store taken = preload.take(first);
  EXPECT_EQ(taken.entries.size(), 1u);
  EXPECT_EQ(taken.path, first);
  save_store(first, {"/a.ics", "/d.ics", "/e.ics"});
  EXPECT_EQ(preload.take(first).entries.size(), 3u);

  StorePreload other(first);
  tasks_core::Store read = other.take(second);
  EXPECT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.path, second);

  // Never taken: the reading ends before the preload does.
  { StorePreload unused(second); }
}

}  // namespace
}  // namespace quorvel::test
