/*
 * Checks updates_supported, which decides from the program's path and an environment lookup
 * whether the running copy may update itself. The first test shows that an entry named
 * uninstall.exe beside the program, whether a file or a folder, marks an installed copy. A
 * differently named entry and an absent path do not. The second test runs a table of
 * program-folder variables: each non-empty value that is valid text is compared as a case-free
 * prefix of the path, with no separator boundary required.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "commands/update_support.hpp"
#include "temp_folder.hpp"

using namespace quorvel;

namespace {

// The lambda owns the moved map, so the lookup stays valid after this returns. A name not in the
// map answers nullopt, as an unset variable would.
EnvironmentLookup environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace

TEST(UpdateSupportTest, AnUninstallerBesideTheProgramMarksAnInstalledCopy) {
  tasks_core::TempFolder folder;
  const auto with_file = folder / "a" / "quorvel";
  const auto with_folder = folder / "b" / "quorvel";
  const auto plain = folder / "c" / "quorvel";
  // Only the parent folders are created and the program paths themselves never exist, so each
  // verdict rests on the entry beside the program alone.
  for (const auto& path : {with_file, with_folder, plain}) std::filesystem::create_directories(path.parent_path());
  std::ofstream(with_file.parent_path() / "uninstall.exe") << "x";
  std::filesystem::create_directory(with_folder.parent_path() / "uninstall.exe");
  std::ofstream(plain.parent_path() / "Uninstall.exe") << "x";  // another name on this file system

  // An empty environment, so no program-folder variable can mark any of these paths as installed.
  const auto none = environment({});
  EXPECT_TRUE(updates_supported(with_file, none));
  EXPECT_TRUE(updates_supported(with_folder, none));
  EXPECT_FALSE(updates_supported(plain, none));
  EXPECT_FALSE(updates_supported(std::nullopt, none));
}

TEST(UpdateSupportTest, AProgramFolderVariableIsAPlainCaseFreePrefix) {
  const struct {
    const char* path;
    std::map<std::string, std::string> variables;
    bool supported;
  } cases[] = {
      {"C:\\PROGRAM FILES\\Quorvel\\quorvel.exe", {{"ProgramFiles", "c:\\Program Files"}}, true},
      {"C:\\Program Files (x86)\\Q\\q.exe",
       {{"ProgramW6432", "D:\\x"}, {"ProgramFiles(x86)", "C:\\Program Files (x86)"}},
       true},
      // A prefix with no separator boundary still counts.
      {"/opt/appsXYZ/quorvel", {{"ProgramFiles", "/opt/apps"}}, true},
      {"/ÄPPS/quorvel", {{"ProgramFiles", "/äpps"}}, true},
      {"/home/u/quorvel", {{"ProgramFiles", "/opt/apps"}}, false},
      // An empty value would be a prefix of every path: it is skipped.
      {"/home/u/quorvel", {{"ProgramFiles", ""}, {"ProgramW6432", ""}, {"ProgramFiles(x86)", ""}}, false},
      // A value that is not valid text is skipped.
      {"/opt/\xff/quorvel", {{"ProgramFiles", "/opt/\xff"}}, false},
  };
  // Each row gets its own lookup, and the path printed on failure tells which row broke.
  for (const auto& c : cases) {
    EXPECT_EQ(updates_supported(std::filesystem::path(c.path), environment(c.variables)), c.supported) << c.path;
  }
}
