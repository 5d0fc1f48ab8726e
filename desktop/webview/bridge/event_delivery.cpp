#include "bridge/event_delivery.hpp"

#include <cstddef>

#include "base/log.hpp"
#include "bridge/bridge_script.hpp"
#include "trace/call_trace.hpp"
#include "webview_log.hpp"

namespace quorvel {
namespace {

void delivered(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  trace_hop("page done");
  if (error) {
    tasks_core::log_debug(kWebviewLog, "an event did not reach its page: {}", error->message);
    g_error_free(error);
  }
}

// The arguments are handed over serialised. Handed over as a tree of values, WebKit serialised a
// part of them itself while reading them and never freed that copy: about the size of the payload
// on every call (9 MB for each 10,000-task snapshot) for as long as the program ran. Serialised
// here, they are read in place, and this reference frees them once WebKit has taken what it needs.
void call(WebKitWebView* view, std::string_view body, GVariantDict& arguments) {
  GVariant* serialised = g_variant_ref_sink(g_variant_dict_end(&arguments));
  (void)g_variant_get_data(serialised);
  webkit_web_view_call_async_javascript_function(view, body.data(), static_cast<gssize>(body.size()), serialised,
                                                 nullptr, nullptr, nullptr, delivered, nullptr);
  g_variant_unref(serialised);
}

}  // namespace

void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "event", g_variant_new_string(event.c_str()));
  g_variant_dict_insert_value(&arguments, "payload", g_variant_new_string(payload_json.c_str()));
  call(view, kDeliverFunctionBody, arguments);
}

void deliver_events(WebKitWebView* view, const std::vector<PageEvent>& events) {
  if (events.empty()) return;
  if (events.size() == 1) return deliver_event(view, *events[0].name, *events[0].payload_json);
  // Each event and payload is an argument of its own (event0, payload0, ...): the body names them
  // by number only, so nothing of the events is ever part of the script.
  std::string body = "const bridge = window.__QUORVEL__; if (!bridge) return;";
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::string n = std::to_string(i);
    g_variant_dict_insert_value(&arguments, ("event" + n).c_str(), g_variant_new_string(events[i].name->c_str()));
    g_variant_dict_insert_value(&arguments, ("payload" + n).c_str(),
                                g_variant_new_string(events[i].payload_json->c_str()));
    body += " bridge.deliver(event" + n + ", payload" + n + ");";
  }
  call(view, body, arguments);
}

}  // namespace quorvel
