/*
 * Delivers one named event to a page through an asynchronous JavaScript function call whose body
 * comes from the bridge script. The event name and the payload text go in as the call's arguments.
 * `delivered` finishes the call and logs any failure at debug level.
 */
#include "event_delivery.hpp"

#include "base/log.hpp"
#include "bridge_script.hpp"
#include "webview_log.hpp"

namespace quorvel {
namespace {

// Finishes the call and drops the returned value. An error only means the page did not take the
// event, so it is logged and not passed on.
void delivered(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) {
    tasks_core::log_debug(kWebviewLog, "an event did not reach its page: {}", error->message);
    g_error_free(error);
  }
}

}  // namespace

void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json) {
  // The dictionary's keys become the parameter names the function body sees: `event` and
  // `payload`.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "event", g_variant_new_string(event.c_str()));
  g_variant_dict_insert_value(&arguments, "payload", g_variant_new_string(payload_json.c_str()));
  const std::string body(kDeliverFunctionBody);
  webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()),
                                                 g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                 delivered, nullptr);
}

}  // namespace quorvel
