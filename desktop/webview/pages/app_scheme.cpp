/*
 * Answers app-scheme requests. `serve` checks host and method, sends the three snapshot paths to a
 * writer run off the main thread, and looks every other path up in the embedded asset table,
 * decoding the file and sending it with its content type. Snapshot paths are answered only when
 * the asking view shows an app page and any Origin header is the app's. `serve_snapshot` runs the
 * writer in a GTask on GLib's pool, and `respond` sends the body as a 200 with Content-Type and
 * Cache-Control. `register_app_scheme` gives WebKit the routes by pointer, so they must outlive
 * the context.
 */
#include "pages/app_scheme.hpp"

#include <memory>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "bridge/memory_release.hpp"
#include "bridge/page_json.hpp"
#include "pages/app_pages.hpp"
#include "pages/mime_types.hpp"
#include "trace/call_trace.hpp"
#include "webview_log.hpp"

namespace quorvel {
namespace {

// Every refusal is reported as G_IO_ERROR_NOT_FOUND, whatever the cause. The error is freed once
// WebKit has taken it.
void fail_request(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Finishes the request with `body` (owned by the response's stream from here on) as a 200 answer.
void respond(WebKitURISchemeRequest* request, std::string body, const std::string& content_type,
             const char* cache_control) {
  // The size is read before the move, because `body` is empty after it.
  const std::size_t size = body.size();
  // The string is moved to the heap so the bytes can point into it without a copy. The free
  // function deletes it once the last reference to the bytes, held by the stream, is gone.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream keeps its own reference to the bytes and the response its own to the stream, so
  // both local references are dropped at once.
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // Cache-Control can only travel in the header list, so Content-Type is appended there as well as
  // set on the response.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", cache_control);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// The snapshot is for the program's own pages: the asking view shows one, and a request that names
// its origin names the app's.
bool asked_by_app_page(WebKitURISchemeRequest* request) {
  // A request from no view, or from a view showing any other URI, is refused.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* shown = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!shown || !is_app_uri(shown)) return false;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  if (!origin) return true;
  const std::string app_origin = std::string(kAppScheme) + "://" + std::string(kAppHost);
  return app_origin == origin;
}

// Writes the snapshot on a worker of GLib's pool (the store may be held by a long change) and
// finishes the request back on the main thread, where the task was made.
void serve_snapshot(WebKitURISchemeRequest* request, const SnapshotSource& source) {
  // The request is the task's source object, so it stays referenced until the callback gets it
  // back as `object`.
  GTask* task = g_task_new(
      request, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer) {
        auto* request = WEBKIT_URI_SCHEME_REQUEST(object);
        GError* error = nullptr;
        auto* text = static_cast<std::string*>(g_task_propagate_pointer(G_TASK(result), &error));
        if (!text) {
          fail_request(request, error ? error->message : "the snapshot is not available");
          if (error) g_error_free(error);
          return;
        }
        // The text taken from the task is owned here from now on; the task no longer frees it.
        std::unique_ptr<std::string> owned(text);
        // What writing a whole snapshot took from the heap is given back once the engine has read it.
        if (owned->size() >= kLargeTransferBytes) release_memory_soon();
        respond(request, std::move(*owned), "application/json", "no-store");
      },
      nullptr);
  // The task keeps its own copy of the source and deletes it when the task is finalized.
  g_task_set_task_data(task, new SnapshotSource(source), [](gpointer p) { delete static_cast<SnapshotSource*>(p); });
  // The function runs on a pool thread, and the task stays alive until it returns, so the unref at
  // the end does not stop the work.
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
    const auto& write = *static_cast<const SnapshotSource*>(data);
    std::optional<std::string> text;
    // An exception from the writer becomes the same not-available error as an empty answer.
    try {
      text = write();
    } catch (...) {
      text.reset();
    }
    if (!text) {
      g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "the snapshot is not available");
      return;
    }
    // Served in ASCII: the engine decodes a body with characters outside ASCII several times more
    // slowly, into a string of two bytes a character.
    if (std::optional<std::string> ascii = ascii_json(*text)) text = std::move(ascii);
    g_task_return_pointer(task, new std::string(std::move(*text)),
                          [](gpointer p) { delete static_cast<std::string*>(p); });
  });
  // The function returns at once; the request is finished later in the callback.
  g_object_unref(task);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& routes = *static_cast<const AppSchemeRoutes*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  trace_hop("page asks", path ? path : "");
  // A request for any other host, or with any method other than GET, fails. A request that reports
  // no method is let through.
  if (!uri || !is_app_uri(uri) || (method && g_strcmp0(method, "GET") != 0)) {
    fail_request(request, "no such page");
    return;
  }
  // The path is compared exactly, and the ids are read from the full URI, where the query is.
  if (path && kFirstPartPath == path) {
    std::optional<std::vector<std::string>> ids = first_part_ids(uri);
    if (!routes.first_part || !ids || !asked_by_app_page(request)) {
      fail_request(request, std::string("no such page: ") + path);
      return;
    }
    // The lambda binds the parsed ids so that `serve_snapshot` can run it as a plain
    // SnapshotSource.
    serve_snapshot(request, [source = routes.first_part, ids = std::move(*ids)] { return source(ids); });
    return;
  }
  if (path && (kSnapshotPath == path || kListsPath == path)) {
    // A route left unset fails like an unknown path.
    const SnapshotSource& source = kSnapshotPath == path ? routes.snapshot : routes.lists;
    if (!source || !asked_by_app_page(request)) {
      fail_request(request, std::string("no such page: ") + path);
      return;
    }
    serve_snapshot(request, source);
    return;
  }
  // A missing path is looked up as "/", which `find_asset` turns into "/index.html".
  const EmbeddedAsset* asset = find_asset(*routes.table, path ? path : "/");
  if (!asset) {
    fail_request(request, std::string("no such page: ") + (path ? path : ""));
    return;
  }
  auto bytes = decode_asset(*asset);
  if (!bytes.ok()) {
    tasks_core::log_error(kWebviewLog, "{}", tasks_core::core_error_message(bytes.error()));
    fail_request(request, tasks_core::core_error_message(bytes.error()));
    return;
  }

  // Assets are sent with no-cache; snapshots are sent with no-store.
  respond(request, std::move(bytes).value(), std::string(content_type_header(asset->mime_type)), "no-cache");
}

}  // namespace

// Example: "...first.json?ids=a%2Cb,c#x" gives "a,b" and "c". The fragment is cut first, and the
// split on commas comes before unescaping, so an escaped comma stays inside its id.
std::optional<std::vector<std::string>> first_part_ids(std::string_view uri) {
  const std::size_t mark = uri.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view query = uri.substr(mark + 1);
  query = query.substr(0, query.find('#'));
  constexpr std::string_view kIds = "ids=";
  // The query must begin with "ids=". Another parameter before it, or no parameter at all, fails.
  if (query.substr(0, kIds.size()) != kIds) return std::nullopt;
  query.remove_prefix(kIds.size());
  std::vector<std::string> ids;
  while (true) {
    const std::size_t comma = query.find(',');
    const std::string escaped(query.substr(0, comma));
    // An escape is three bytes for one.
    if (ids.size() == kMaxFirstPartIds || escaped.empty() || escaped.size() > 3 * kMaxFirstPartIdBytes) {
      return std::nullopt;
    }
    // NUL and '&' are refused escaped or not; '&' would start another parameter.
    char* text = g_uri_unescape_string(escaped.c_str(), "&");
    if (!text || escaped.find('&') != std::string::npos) {
      g_free(text);
      return std::nullopt;
    }
    std::string id(text);
    g_free(text);
    if (id.empty() || id.size() > kMaxFirstPartIdBytes) return std::nullopt;
    for (const char c : id) {
      // Bytes below 0x20 and DEL are refused. Bytes at or above 0x80 pass, so UTF-8 ids are kept.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    }
    ids.push_back(std::move(id));
    if (comma == std::string_view::npos) break;
    query.remove_prefix(comma + 1);
  }
  return ids;
}

// The routes are handed over as a raw pointer with no destroy function, so the caller keeps them
// alive as long as the context.
void register_app_scheme(WebKitWebContext* context, const AppSchemeRoutes& routes) {
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AppSchemeRoutes*>(&routes),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quorvel
