#include "pages/page_recovery.hpp"

#include <chrono>
#include <memory>
#include <utility>

#include "base/log.hpp"
#include "pages/crash_guard.hpp"
#include "webview_log.hpp"

namespace quorvel {
namespace {

struct Recovery {
  std::string label;
  std::function<void(const std::string&)> page_lost;
  CrashGuard guard;
};

// In place of the view: the message, in the same window. Run from the main loop, not from inside
// the view's own signal.
void show_given_up(WebKitWebView* view) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* view = GTK_WIDGET(data);
        GtkWidget* parent = gtk_widget_get_parent(view);
        if (parent && GTK_IS_CONTAINER(parent)) {
          gtk_container_remove(GTK_CONTAINER(parent), view);
          GtkWidget* message = gtk_label_new(std::string(kPageGivenUpText).c_str());
          gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
          gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
          gtk_widget_set_margin_start(message, 24);
          gtk_widget_set_margin_end(message, 24);
          gtk_widget_show(message);
          gtk_container_add(GTK_CONTAINER(parent), message);
        }
        return G_SOURCE_REMOVE;
      },
      g_object_ref(view), g_object_unref);
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* recovery = static_cast<Recovery*>(data);
  const char* how = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went past its memory limit" : "crashed";
  if (recovery->page_lost) recovery->page_lost(recovery->label);
  if (recovery->guard.on_crash(CrashGuard::Clock::now()) == CrashGuard::Next::Reload) {
    tasks_core::log_warn(kWebviewLog, "the web process of the {} window {}: loading its page again", recovery->label,
                         how);
    webkit_web_view_reload(view);
    return;
  }
  tasks_core::log_error(kWebviewLog,
                        "the web process of the {} window {} again, {} times within two minutes: its page is given up",
                        recovery->label, how, CrashGuard::kReloads + 1);
  show_given_up(view);
}

}  // namespace

void recover_crashed_pages(WebKitWebView* view, const std::string& label,
                           std::function<void(const std::string&)> page_lost) {
  auto* recovery = new Recovery{label, std::move(page_lost), {}};
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(on_terminated), recovery,
      [](gpointer data, GClosure*) { delete static_cast<Recovery*>(data); }, GConnectFlags(0));
}

}  // namespace quorvel
