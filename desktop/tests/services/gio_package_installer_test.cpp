// The package is handed to the desktop's default handler for its type: a recording handler
// registered in the test's own XDG folders, reached by a child copy of this test program (GIO
// reads those folders once per process). The program keeps its own files private; the handler
// works for the user, with the user's umask.
#include "gio_package_installer.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "child_process.hpp"
#include "platform/file_mask.hpp"
#include "temp_folder.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
constexpr const char* kChildPackage = "QUORVEL_TEST_OPEN_PACKAGE";

TEST(PackageInstallerChild, OpensThePackageNamedByTheParent) {
  const char* package = std::getenv(kChildPackage);
  if (!package) GTEST_SKIP() << "runs only as the child of GioPackageInstallerTest";
  // As the program does before anything else.
  tasks_core::platform::keep_new_files_private();
  GioPackageInstaller installer;
  const auto opened = installer.open_package(package);
  ASSERT_TRUE(opened.ok()) << opened.error().text;
}

TEST(GioPackageInstallerTest, HandsTheFileUriToTheDesktopsHandler) {
  tasks_core::TempFolder folder;
  const fs::path package = folder / "quorvel_1.2.0_amd64.deb";
  tasks_core::write_file_text(package, "!<arch>\ndebian-binary   ");
  const fs::path record = folder / "opened.txt";
  const fs::path recorder = folder / "record.sh";
  tasks_core::write_file_text(recorder, "#!/bin/sh\nprintf '%s\\n%s' \"$1\" \"$(umask)\" > '" + record.string() +
                                            ".part' && mv '" + record.string() + ".part' '" + record.string() + "'\n");
  ::chmod(recorder.c_str(), 0755);
  fs::create_directories(folder / "data/applications");
  fs::create_directories(folder / "config");
  tasks_core::write_file_text(folder / "data/applications/quorvel-test-recorder.desktop",
                              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() +
                                  " %u\nMimeType=application/vnd.debian.binary-package;\nNoDisplay=true\n");
  tasks_core::write_file_text(
      folder / "config/mimeapps.list",
      "[Default Applications]\napplication/vnd.debian.binary-package=quorvel-test-recorder.desktop\n");

  const std::string program = fs::read_symlink("/proc/self/exe").string();
  // The user's umask, which the child starts with and makes 077 for itself.
  const mode_t user_mask = ::umask(022);
  test::ChildProcess child(
      program, {"--gtest_filter=PackageInstallerChild.*"},
      {"HOME=" + folder.path().string(), "XDG_DATA_HOME=" + (folder / "data").string(),
       "XDG_CONFIG_HOME=" + (folder / "config").string(), "XDG_DATA_DIRS=/usr/local/share:/usr/share",
       "XDG_CONFIG_DIRS=/etc/xdg", "PATH=/usr/bin:/bin", "GIO_USE_VFS=local",
       "DBUS_SESSION_BUS_ADDRESS=disabled:", std::string(kChildPackage) + "=" + package.string()});
  child.read_all();
  const int status = child.wait();
  ::umask(user_mask);
  ASSERT_EQ(status, 0);
  for (int i = 0; i < 400 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The handler's %u: GIO hands a local file's URI on as its path.
  const std::string text = tasks_core::read_file_text(record);
  const std::string received = text.substr(0, text.find('\n'));
  EXPECT_TRUE(received == package.string() || received == "file://" + package.string()) << received;
  EXPECT_EQ(text.substr(text.find('\n') + 1), "0022");
}

}  // namespace
}  // namespace quorvel
