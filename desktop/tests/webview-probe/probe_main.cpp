// A second process for the web view tests: opens the main window's view on the given website data folders and prints one local-storage value as JSON.
// Usage: quorvel-webview-probe DATA_DIR CACHE_DIR KEY
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "app_context.hpp"
#include "bridge/bridge.hpp"
#include "glib_main_thread.hpp"
#include "pages/asset_table.hpp"
#include "pages/web_session.hpp"
#include "pages/webview_factory.hpp"

namespace {

struct Reading {
  bool done = false;
  std::string json;
};

void read_value(GObject* view, GAsyncResult* result, gpointer data) {
  auto* reading = static_cast<Reading*>(data);
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    gchar* json = jsc_value_to_json(value, 0);
    reading->json = json ? json : "undefined";
    g_free(json);
    g_object_unref(value);
  } else {
    reading->json = std::string("error: ") + error->message;
    g_error_free(error);
  }
  reading->done = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "usage: quorvel-webview-probe DATA_DIR CACHE_DIR KEY (on a display)\n");
    return 2;
  }
  using namespace quorvel;
  GlibMainThread main_thread;
  WebSession session({argv[1], argv[2]}, embedded_asset_table(), app_context().security_policy);
  Bridge bridge({std::string(kIdentity.version),
                 [](CommandCall call) {
                   call.responder.answer({true, "null"});
                 },
                 [&](std::function<void()> task) { return main_thread.post(std::move(task)).ok(); }});
  WebKitWebView* view = create_webview(session, bridge, "main");
  g_object_ref_sink(view);
  while (webkit_web_view_is_loading(view) || !webkit_web_view_get_uri(view)) g_main_context_iteration(nullptr, TRUE);

  Reading reading;
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "key", g_variant_new_string(argv[3]));
  webkit_web_view_call_async_javascript_function(view, "return localStorage.getItem(key);", -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, read_value,
                                                 &reading);
  while (!reading.done) g_main_context_iteration(nullptr, TRUE);
  std::printf("%s\n", reading.json.c_str());
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
  return 0;
}
