/*
 * Enables WebKit automation on a context. When a driver starts a session, the session is told the
 * program's name and version, and its requests for a browsing context are answered with the view
 * the caller's function gives. The heap hook holding both is freed when the context's handler is
 * disconnected.
 */
#include "pages/automation.hpp"

#include <cstdio>
#include <utility>

#include "base/log.hpp"
#include "webview_log.hpp"

namespace quorvel {
namespace {

struct AutomationHook {
  AutomationInfo info;
  AutomationView view;
};

// "1.0.0" -> 1, 0, 0; missing or unreadable parts count as 0.
void version_parts(const std::string& version, guint64 parts[3]) {
  // `sscanf` stops at the first part it cannot read and leaves the rest at 0. For example, "2.5"
  // gives 2, 5, 0 and "abc" gives 0, 0, 0.
  unsigned long long major = 0, minor = 0, micro = 0;
  std::sscanf(version.c_str(), "%llu.%llu.%llu", &major, &minor, &micro);
  parts[0] = major;
  parts[1] = minor;
  parts[2] = micro;
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* hook = static_cast<AutomationHook*>(data);
  // The function is asked on each request, so a view created after the session started is still
  // found.
  WebKitWebView* view = hook->view ? hook->view() : nullptr;
  if (!view) tasks_core::log_warn(kWebviewLog, "an automation session asked for a view before the main window had one");
  return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* hook = static_cast<AutomationHook*>(data);
  guint64 parts[3];
  version_parts(hook->info.version, parts);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, hook->info.name.c_str());
  webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Every session shares the one hook; only the context's handler frees it.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), hook);
}

}  // namespace

void allow_automation(WebKitWebContext* context, const AutomationInfo& info, AutomationView view) {
  // The info is copied into the hook, so the caller's AutomationInfo need not outlive this call.
  auto* hook = new AutomationHook{info, std::move(view)};
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_automation_started), hook,
      +[](gpointer data, GClosure*) { delete static_cast<AutomationHook*>(data); }, GConnectFlags(0));
}

}  // namespace quorvel
