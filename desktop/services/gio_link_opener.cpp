#include "gio_link_opener.hpp"

#include <string>

#include <gio/gio.h>

namespace quorvel {

tasks_core::Status GioLinkOpener::open(std::string_view uri) {
  const std::string text(uri);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) return {};
  std::string message = error && error->message ? error->message : "the link could not be opened";
  g_clear_error(&error);
  return tasks_core::CoreError::internal(std::move(message));
}

}  // namespace quorvel
