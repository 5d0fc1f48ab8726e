// Real web views for tests, on the private display: the shared session in temporary folders, the bridge over a fake dispatcher, and ways to run script in a page and wait for the main loop.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bridge/bridge.hpp"
#include "fake_commands.hpp"
#include "glib_main_thread.hpp"
#include "pages/web_session.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {

// Iterates the main loop until `done` holds; false when it still does not after a long guard time.
bool run_until(const std::function<bool()>& done);

// The outcome of a script: the JSON text of its value ("undefined" when it has none), or the error.
struct ScriptResult {
  bool ok = false;
  std::string value;
};

// Runs xdotool with the arguments (synthetic input on the private display), keeping the main loop
// running until it ends; false when it fails.
bool xdotool(const std::vector<std::string>& arguments);

// Runs `body` as the body of an async function in the view's page and waits for its value.
ScriptResult run_script(WebKitWebView* view, const std::string& body);
// The JSON text of the value, failing the test when the script fails.
std::string script_value(WebKitWebView* view, const std::string& body);

class WebHarness : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A hidden window labelled `label` holding its web view, once its page has drawn its root.
  WebKitWebView* open_view(const std::string& label);
  GtkWidget* window_of(WebKitWebView* view) const;
  // Shows the view's window at the screen's top-left corner and waits until its page has a size;
  // answers the screen position of the page's top-left corner.
  std::pair<int, int> show_at_origin(WebKitWebView* view);
  // Waits until the view's page has drawn the root of its window.
  bool wait_for_page(WebKitWebView* view);
  void close_view(WebKitWebView* view);

  WebSessionFolders folders() const;
  // From now on the bridge hands the pages' commands to `handler` instead of the fake.
  void use_commands(CommandHandler handler) { handler_ = std::move(handler); }

  tasks_core::TempFolder folder_;
  GlibMainThread main_thread_;
  FakeCommands commands_;
  std::unique_ptr<WebSession> session_;
  std::unique_ptr<Bridge> bridge_;

 private:
  CommandHandler handler_;
  std::vector<GtkWidget*> windows_;
};

}  // namespace quorvel::test
