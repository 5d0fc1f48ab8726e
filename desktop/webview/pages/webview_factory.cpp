#include "pages/webview_factory.hpp"

#include <vector>

#include "bridge/bridge_script.hpp"
#include "pages/app_pages.hpp"

namespace quorvel {

WebKitWebView* create_webview(WebSession& session, Bridge& bridge, const std::string& label, OpenLink open,
                              PageStart start) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string channel(kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel.c_str(), nullptr);

  // The pages are drawn without accelerated compositing: a task list needs none, and its GL
  // contexts, buffers and tiles would cost the web process and this one tens of megabytes each.
  // Nor is it quicker without a GPU driver (Mesa's software GL): scrolling the whole list of
  // 10,000 tasks a screen a frame took a median frame of 21-25 ms here; "always" took 43-50 ms and
  // some 275 MiB more, and with its tiles painted on the CPU 27 ms and 65 MiB more. "On demand"
  // turns compositing on partway through a session, and its frames then reach a quarter of a
  // second. Each step of such a scroll draws a screen of new rows on the main thread, which a
  // composited page's scrolling thread cannot take off it.
  // Nor is a page left behind kept for going back to it: each window shows its one page, and a
  // kept page would hold its whole task list.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "javascript-can-open-windows-automatically", FALSE, "enable-developer-extras", FALSE,
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "enable-page-cache", FALSE, nullptr);
  // Every view after the first is related to it, so that they all share its web process: a web
  // process of each view's own would cost tens of megabytes for the engine alone. A related view
  // takes its web context from the view it is related to, and refuses one of its own.
  std::vector<const char*> names{"user-content-manager", "settings", "default-content-security-policy",
                                 "is-controlled-by-automation"};
  GValue values[5] = {};
  g_value_init(&values[0], WEBKIT_TYPE_USER_CONTENT_MANAGER);
  g_value_set_object(&values[0], manager);
  g_value_init(&values[1], WEBKIT_TYPE_SETTINGS);
  g_value_set_object(&values[1], settings);
  g_value_init(&values[2], G_TYPE_STRING);
  g_value_set_string(&values[2], session.security_policy().c_str());
  g_value_init(&values[3], G_TYPE_BOOLEAN);
  g_value_set_boolean(&values[3], session.controlled_by_automation(label));
  if (WebKitWebView* first = session.first_view()) {
    names.push_back("related-view");
    g_value_init(&values[4], WEBKIT_TYPE_WEB_VIEW);
    g_value_set_object(&values[4], first);
  } else {
    names.push_back("web-context");
    g_value_init(&values[4], WEBKIT_TYPE_WEB_CONTEXT);
    g_value_set_object(&values[4], session.context());
  }
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new_with_properties(WEBKIT_TYPE_WEB_VIEW, static_cast<guint>(names.size()), names.data(), values));
  for (GValue& value : values) g_value_unset(&value);
  g_object_unref(settings);
  session.note_view(view);

  guard_navigation(view, std::move(open));
  // The script goes into the top frame only, with the key the bridge takes calls with.
  const std::string script = bridge_script(label, bridge.attach(view, manager, label));
  const std::string pages = app_page_uri("/*");
  const char* const allow[] = {pages.c_str(), nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
  g_object_unref(manager);
  if (start == PageStart::Now) load_program_page(view);
  return view;
}

void load_program_page(WebKitWebView* view) { webkit_web_view_load_uri(view, app_page_uri("/index.html").c_str()); }

}  // namespace quorvel
