// Quitting the real program while it waits for a server that never answers: the process ends at once, its cache saved and its bus name free, without waiting for the request.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "credentials/password_entry.hpp"
#include "credentials/secret_service_store.hpp"
#include "desktop_services.hpp"
#include "program_process.hpp"
#include "scripted_http_server.hpp"
#include "store/cache_file.hpp"
#include "store/server_ops.hpp"
#include "window_manager.hpp"

namespace quorvel::test {
namespace {

using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

class Quit : public WithWindowManager {};

TEST_F(Quit, AQuitDuringARequestThatIsNeverAnsweredEndsTheProgramAtOnce) {
  ScriptedHttpServer server([](const ServedRequest&) { return ScriptedReply::with(ScriptedReply::Action::Stall); });
  KeyringDaemon keyring;
  tasks_core::Account account{server.url("/"), "reader", server.url("/principals/reader/"),
                              server.url("/calendars/reader/"), false};
  ASSERT_TRUE(tasks_core::store_password(*tasks_core::make_system_credential_store(), account.username,
                                         account.home_url, "secret")
                  .ok());
  {
    std::filesystem::create_directories(home_.data_dir());
    tasks_core::Store store = tasks_core::open_store(home_.data_dir() / tasks_core::kCacheFileName);
    tasks_core::set_account(store, account);
    ASSERT_TRUE(tasks_core::save_cache(store).ok());
  }

  Program program(home_, {"--hidden"});
  // The start's synchronisation is waiting for its first answer.
  ASSERT_TRUE(eventually([&] { return server.request_count() > 0; })) << log_text(home_.log_dir());
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(second_start({"--quit"}), 0);
  // Far less than the request's minute of patience: the program did not wait for the answer.
  EXPECT_EQ(program.wait(std::chrono::seconds(30)), 0) << log_text(home_.log_dir());
  std::printf(
      "the program ended %lld ms after the quit was asked\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count()));
  // The next start becomes the running program and finds the account.
  Program next(home_, {"--hidden"});
  ASSERT_TRUE(eventually([&] { return server.request_count() > 1; })) << log_text(home_.log_dir());
  EXPECT_EQ(second_start({"--quit"}), 0);
  EXPECT_EQ(next.wait(std::chrono::seconds(30)), 0);
}

}  // namespace
}  // namespace quorvel::test
