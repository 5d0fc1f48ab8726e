// The pages' local storage: both windows share it, and it outlives the process.
#include <gtest/gtest.h>

#include "web_harness.hpp"

namespace quorvel::test {
namespace {

using Storage = WebHarness;

TEST_F(Storage, BothWindowsShareLocalStorageAndANewProcessReadsIt) {
  WebKitWebView* main = open_view("main");
  script_value(main, "localStorage.setItem('quorvel-default-list', JSON.stringify('list-1'));");
  WebKitWebView* quick_add = open_view("quick-add");
  EXPECT_EQ(script_value(quick_add, "return localStorage.getItem('quorvel-default-list');"), R"("\"list-1\"")");

  close_view(main);
  close_view(quick_add);
  bridge_.reset();
  session_.reset();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }

  const WebSessionFolders folders = this->folders();
  const std::string data = folders.data.string();
  const std::string cache = folders.cache.string();
  gchar* argv[] = {const_cast<gchar*>(QUORVEL_WEBVIEW_PROBE), const_cast<gchar*>(data.c_str()),
                   const_cast<gchar*>(cache.c_str()), const_cast<gchar*>("quorvel-default-list"), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out, nullptr, &status,
                           &error))
      << error->message;
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
  EXPECT_STREQ(out, "\"\\\"list-1\\\"\"\n");
  g_free(out);
}

}  // namespace
}  // namespace quorvel::test
