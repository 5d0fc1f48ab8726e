/*
 * Guards a web view's navigation. Loads of the app's own pages go ahead, and every other
 * navigation or new-window request is refused. A click that passes the link rule is handed to an
 * opener, which by default launches the URI through GioLinkOpener and logs any failure. The
 * `create` handler returns null, so the page never gets a new view.
 */
#include "pages/navigation_guard.hpp"

#include "base/log.hpp"
#include "commands/link_target.hpp"
#include "gio_link_opener.hpp"
#include "pages/app_pages.hpp"
#include "pages/link_rule.hpp"
#include "webview_log.hpp"

namespace quorvel {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // Response decisions are left to WebKit, since returning FALSE lets the default run; only
  // navigation and new-window actions are judged here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // A new-window request is refused even toward an app page.
  if (!new_window && is_app_uri(target)) return FALSE;

  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const LinkClick click{
      .uri = target,
      .mouse_button = webkit_navigation_action_get_mouse_button(action),
      .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
      .shift = (modifiers & GDK_SHIFT_MASK) != 0,
      .alt = (modifiers & GDK_MOD1_MASK) != 0,
      .meta = (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
      .new_window = new_window,
  };
  // The decision is ignored before the opener runs, so the view itself never loads the link.
  // Returning TRUE tells WebKit the decision has been made.
  webkit_policy_decision_ignore(decision);
  // An accepted link goes through `mailto_safe_fields` before it reaches the opener.
  if (opens_in_system_handler(click)) {
    (*static_cast<OpenLink*>(data))(mailto_safe_fields(target));
  } else {
    tasks_core::log_info(kWebviewLog, "refused a navigation away from the program's pages: {}", target);
  }
  return TRUE;
}

// Returning null refuses the new view, so the page's request for a new window gets nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The default display's launch context, so that the opened application starts on the program's
// display and gets its startup notice; none without a display.
GAppLaunchContext* display_launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
}

}  // namespace

void guard_navigation(WebKitWebView* view, OpenLink open) {
  // An empty function selects the default opener.
  if (!open) {
    open = [](const std::string& uri) {
      auto opened = GioLinkOpener(display_launch_context).open(uri);
      if (!opened.ok())
        tasks_core::log_warn(kWebviewLog, "opening {} failed: {}", uri, tasks_core::core_error_message(opened.error()));
    };
  }
  // The opener is copied to the heap for as long as the handler stays connected and is deleted
  // when it is disconnected, as it is when the view goes away.
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(on_decide_policy), new OpenLink(std::move(open)),
      [](gpointer data, GClosure*) { delete static_cast<OpenLink*>(data); }, GConnectFlags(0));
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace quorvel
