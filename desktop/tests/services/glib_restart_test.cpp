// The restart: the exit is requested with code 0, a new copy starts only when a restart was asked
// for and knows it was restarted, and a restarted copy waits for the ending one to release the
// application's bus name (in the private D-Bus session of scripts/with-test-session.sh).
#include "glib_restart.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <gio/gio.h>

#include "temp_folder.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class RecordingExit final : public ExitService {
 public:
  void request_exit(int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

// A stand-in program that writes its marker and argument count to a file.
fs::path recorder_program(const tasks_core::TempFolder& folder) {
  const fs::path program = folder / "program.sh";
  const fs::path record = folder / "started.txt";
  tasks_core::write_file_text(program, "#!/bin/sh\nprintf '%s %s' \"$" + std::string(kRestartedVariable) +
                                           "\" \"$#\" > '" + record.string() + ".part' && mv '" + record.string() +
                                           ".part' '" + record.string() + "'\n");
  ::chmod(program.c_str(), 0755);
  return program;
}

TEST(RestartTest, StartsAMarkedCopyOnlyAfterARestartWasRequested) {
  tasks_core::TempFolder folder;
  RestartPlan plan(recorder_program(folder));
  ASSERT_TRUE(start_again(plan).ok());  // not requested: nothing starts
  RecordingExit exit;
  plan.request(exit);
  EXPECT_EQ(exit.codes, std::vector<int>{0});
  EXPECT_TRUE(plan.requested());
  ASSERT_TRUE(start_again(plan).ok());
  const fs::path record = folder / "started.txt";
  for (int i = 0; i < 400 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(tasks_core::read_file_text(record), "1 0");
}

TEST(RestartTest, AStartThatIsNoRestartDoesNotWait) {
  ::unsetenv(kRestartedVariable);
  EXPECT_TRUE(wait_for_previous_instance("app.quorvel.desktop", std::chrono::milliseconds(0)));
}

// A second connection to the session bus that owns a name until it is closed.
class NameOwner {
 public:
  explicit NameOwner(const char* name) {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!connection_) return;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) {
      guint32 result = 0;
      g_variant_get(reply, "(u)", &result);
      owned_ = result == 1;
      g_variant_unref(reply);
    }
  }
  ~NameOwner() { release(); }
  bool owned() const { return owned_; }
  void release() {
    if (!connection_) return;
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    connection_ = nullptr;
  }

 private:
  GDBusConnection* connection_ = nullptr;
  bool owned_ = false;
};

TEST(RestartTest, ARestartedCopyWaitsForTheBusNameToBeReleased) {
  if (!std::getenv("QUORVEL_TEST_SESSION")) {
    GTEST_SKIP() << "no private D-Bus session: run the tests through scripts/with-test-session.sh";
  }
  const char* name = "app.quorvel.desktop.RestartTest";
  NameOwner ending_copy(name);
  ASSERT_TRUE(ending_copy.owned());

  ::setenv(kRestartedVariable, "1", 1);
  EXPECT_FALSE(wait_for_previous_instance(name, std::chrono::milliseconds(100)));  // still owned
  EXPECT_EQ(std::getenv(kRestartedVariable), nullptr);

  ::setenv(kRestartedVariable, "1", 1);
  auto waited =
      std::async(std::launch::async, [&] { return wait_for_previous_instance(name, std::chrono::seconds(60)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ending_copy.release();
  EXPECT_TRUE(waited.get());
}

}  // namespace
}  // namespace quorvel
