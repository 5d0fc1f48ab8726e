#include "gio_link_opener.hpp"

#include <gio/gdesktopappinfo.h>

#include <string>

#include "platform/file_mask.hpp"

namespace quorvel {
namespace {

// The program keeps what it makes private; the handler it starts works for the user, with the
// user's own umask.
void as_the_user(gpointer) { tasks_core::platform::restore_user_file_mask(); }

// Launches the desktop's default handler for the URI; false with `error` set when there is none or
// it fails.
bool launch_default(const std::string& uri, GAppLaunchContext* launch, GError** error) {
  GFile* file = g_file_new_for_uri(uri.c_str());
  GAppInfo* handler = g_file_query_default_handler(file, nullptr, error);
  g_object_unref(file);
  if (!handler) return false;
  bool launched = false;
  if (G_IS_DESKTOP_APP_INFO(handler)) {
    GList* uris = g_list_append(nullptr, const_cast<char*>(uri.c_str()));
    launched = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(handler), uris, launch, G_SPAWN_SEARCH_PATH,
                                                         as_the_user, nullptr, nullptr, nullptr, error);
    g_list_free(uris);
  } else {
    launched = g_app_info_launch_default_for_uri(uri.c_str(), launch, error);
  }
  g_object_unref(handler);
  return launched;
}

}  // namespace

tasks_core::Status GioLinkOpener::open(std::string_view uri) {
  const std::string text(uri);
  GAppLaunchContext* launch = context_ ? context_() : nullptr;
  GError* error = nullptr;
  const bool launched = launch_default(text, launch, &error);
  if (launch) g_object_unref(launch);
  if (launched) return {};
  std::string message = error && error->message ? error->message : "the link could not be opened";
  g_clear_error(&error);
  return tasks_core::CoreError::internal(std::move(message));
}

}  // namespace quorvel
