#include "gio_link_opener.hpp"

#include <string>

namespace quorvel {

tasks_core::Status GioLinkOpener::open(std::string_view uri) {
  const std::string text(uri);
  GAppLaunchContext* launch = context_ ? context_() : nullptr;
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(text.c_str(), launch, &error);
  if (launch) g_object_unref(launch);
  if (launched) return {};
  std::string message = error && error->message ? error->message : "the link could not be opened";
  g_clear_error(&error);
  return tasks_core::CoreError::internal(std::move(message));
}

}  // namespace quorvel
