#include "update/package_installer.hpp"

#include <string>

#include <gio/gio.h>

namespace quorvel {

tasks_core::Status GioPackageInstaller::open_package(const std::filesystem::path& package) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(package.c_str(), nullptr, &error);
  if (uri && g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    g_free(uri);
    return {};
  }
  g_free(uri);
  std::string message = error && error->message ? error->message : "no installer opens the update";
  g_clear_error(&error);
  return tasks_core::CoreError::internal("The update could not be handed to the package installer: " + message);
}

}  // namespace quorvel
