#include "bridge/event_delivery.hpp"

#include <utility>

#include "base/log.hpp"
#include "bridge/bridge_script.hpp"
#include "webview_log.hpp"

namespace quorvel {
namespace {

void delivered(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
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

ChunkTexts::ChunkTexts(EventChunks chunks) : key_(std::move(chunks.key)) {
  const auto hold = [this](std::string text) {
    auto* held = new std::string(std::move(text));
    // With its closing NUL: the serialised form of a GVariant string.
    texts_.push_back(g_bytes_new_with_free_func(
        held->c_str(), held->size() + 1, [](gpointer data) { delete static_cast<std::string*>(data); }, held));
  };
  texts_.reserve(chunks.arrays.size() + 1);
  hold(std::move(chunks.head));
  for (std::string& array : chunks.arrays) hold(std::move(array));
}

ChunkTexts::~ChunkTexts() {
  for (GBytes* text : texts_) g_bytes_unref(text);
}

void deliver_event_chunks(WebKitWebView* view, const std::string& event, const ChunkTexts& chunks, std::uint32_t id) {
  const auto count = static_cast<std::uint32_t>(chunks.texts().size());
  for (std::uint32_t index = 0; index < count; ++index) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "event", g_variant_new_string(event.c_str()));
    g_variant_dict_insert_value(&arguments, "key", g_variant_new_string(chunks.key().c_str()));
    g_variant_dict_insert_value(&arguments, "id", g_variant_new_uint32(id));
    g_variant_dict_insert_value(&arguments, "index", g_variant_new_uint32(index));
    g_variant_dict_insert_value(&arguments, "count", g_variant_new_uint32(count));
    // Not trusted: GLib checks the text (ASCII JSON) before anything reads it.
    g_variant_dict_insert_value(&arguments, "text",
                                g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, chunks.texts()[index], FALSE));
    call(view, kDeliverChunkFunctionBody, arguments);
  }
}

void deliver_answer_chunks(WebKitWebView* view, const ChunkTexts& chunks, std::uint32_t id) {
  const auto count = static_cast<std::uint32_t>(chunks.texts().size());
  for (std::uint32_t index = 0; index < count; ++index) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "id", g_variant_new_uint32(id));
    g_variant_dict_insert_value(&arguments, "key", g_variant_new_string(chunks.key().c_str()));
    g_variant_dict_insert_value(&arguments, "index", g_variant_new_uint32(index));
    g_variant_dict_insert_value(&arguments, "count", g_variant_new_uint32(count));
    g_variant_dict_insert_value(&arguments, "text",
                                g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, chunks.texts()[index], FALSE));
    call(view, kDeliverAnswerChunkFunctionBody, arguments);
  }
}

}  // namespace quorvel
