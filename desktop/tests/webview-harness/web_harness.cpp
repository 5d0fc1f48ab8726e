#include "web_harness.hpp"

#include <chrono>

#include "app_context.hpp"
#include "commands/dispatcher.hpp"
#include "pages/asset_table.hpp"
#include "pages/webview_factory.hpp"

namespace quorvel::test {

bool run_until(const std::function<bool()>& done) {
  // A guard against a hang, not a measured time: every wait here ends on an event.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = done();
  while (!held && std::chrono::steady_clock::now() < give_up) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  g_source_remove(tick);
  return held;
}

bool xdotool(const std::vector<std::string>& arguments) {
  std::vector<gchar*> argv{const_cast<gchar*>("xdotool")};
  for (const auto& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                     nullptr, nullptr, &pid, &error)) {
    ADD_FAILURE() << "xdotool: " << error->message;
    g_error_free(error);
    return false;
  }
  struct Exit {
    bool done = false;
    int status = 0;
  } exit;
  g_child_watch_add(
      pid,
      [](GPid child, gint status, gpointer data) {
        auto* out = static_cast<Exit*>(data);
        out->status = status;
        out->done = true;
        g_spawn_close_pid(child);
      },
      &exit);
  return run_until([&] { return exit.done; }) && g_spawn_check_wait_status(exit.status, nullptr);
}

ScriptResult run_script(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    ScriptResult result;
  } outcome;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          gchar* json = jsc_value_to_json(value, 0);
          out->result = {true, json ? json : "undefined"};
          g_free(json);
          g_object_unref(value);
        } else {
          out->result = {false, error ? error->message : "no value"};
          if (error) g_error_free(error);
        }
        out->done = true;
      },
      &outcome);
  if (!run_until([&] { return outcome.done; })) return {false, "the script did not finish"};
  return outcome.result;
}

std::string script_value(WebKitWebView* view, const std::string& body) {
  ScriptResult result = run_script(view, body);
  EXPECT_TRUE(result.ok) << body << "\n  failed: " << result.value;
  return result.value;
}

void WebHarness::SetUp() {
  session_ = std::make_unique<WebSession>(folders(), embedded_asset_table(), app_context().security_policy);
  const PostToMain post = [this](std::function<void()> task) { return main_thread_.post(std::move(task)).ok(); };
  handler_ = commands_.handler();
  // The bridge's own rows are answered by the bridge, as the dispatcher does; every other call,
  // the updater's and the restart's among them, reaches the handler.
  CommandHandler forward = [this](CommandCall call) {
    if (!dispatch_bridge_call(call)) handler_(std::move(call));
  };
  bridge_ = std::make_unique<Bridge>(BridgeOptions{std::string(kIdentity.version), forward, post});
}

void WebHarness::TearDown() {
  for (GtkWidget* window : windows_) gtk_widget_destroy(window);
  windows_.clear();
  bridge_.reset();
  session_.reset();
  // Let the engine's last messages settle before the folders go.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

WebSessionFolders WebHarness::folders() const { return {folder_ / "data" / "webview", folder_ / "cache" / "webview"}; }

WebKitWebView* WebHarness::open_view(const std::string& label) {
  WebKitWebView* view = create_webview(*session_, *bridge_, label);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 420);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  windows_.push_back(window);
  EXPECT_TRUE(wait_for_page(view)) << "the page of " << label << " did not draw its root";
  return view;
}

GtkWidget* WebHarness::window_of(WebKitWebView* view) const { return gtk_widget_get_toplevel(GTK_WIDGET(view)); }

bool WebHarness::wait_for_page(WebKitWebView* view) {
  return run_until([&] {
    if (webkit_web_view_is_loading(view)) return false;
    ScriptResult drawn = run_script(view, "return document.querySelector('#root [data-root]') !== null;");
    return drawn.ok && drawn.value == "true";
  });
}

std::pair<int, int> WebHarness::show_at_origin(WebKitWebView* view) {
  GtkWidget* window = window_of(view);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_widget_show_all(window);
  EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(view)); }));
  EXPECT_TRUE(run_until([&] { return run_script(view, "return window.innerWidth > 100;").value == "true"; }));
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view)), &x, &y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view), &allocation);
  return {x + allocation.x, y + allocation.y};
}

void WebHarness::close_view(WebKitWebView* view) {
  GtkWidget* window = window_of(view);
  std::erase(windows_, window);
  gtk_widget_destroy(window);
}

}  // namespace quorvel::test
