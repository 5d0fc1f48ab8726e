/*
 * Opens a URI in the desktop's default application, on the default display's launch context when
 * there is a display. A failure becomes an error carrying GLib's message.
 */
#include "pages/link_opener.hpp"

#include <gdk/gdk.h>
#include <gio/gio.h>

namespace quorvel {

tasks_core::Status open_in_default_handler(const std::string& uri) {
  GAppLaunchContext* launch = nullptr;
  if (GdkDisplay* display = gdk_display_get_default()) {
    launch = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
  }
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), launch, &error);
  // The launch context is needed only for the call and is released either way.
  if (launch) g_object_unref(launch);
  if (launched) return {};
  std::string text = error ? error->message : "no application opens this link";
  if (error) g_error_free(error);
  return tasks_core::CoreError::internal(text);
}

}  // namespace quorvel
