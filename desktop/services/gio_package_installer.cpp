/*
 * Turns the package's path into a file URI and hands it to a default GioLinkOpener, which launches
 * the desktop's handler for that file; each failure is returned behind the same leading sentence.
 */
#include "gio_package_installer.hpp"

#include <gio/gio.h>

#include <string>

#include "gio_link_opener.hpp"

namespace quorvel {

tasks_core::Status GioPackageInstaller::open_package(const std::filesystem::path& package) {
  constexpr std::string_view kFailed = "The update could not be handed to the package installer: ";
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(package.c_str(), nullptr, &error);
  if (!uri) {
    std::string message = error && error->message ? error->message : "no installer opens the update";
    g_clear_error(&error);
    return tasks_core::CoreError::internal(std::string(kFailed) + message);
  }
  // No launch context is given, so the handler gets no startup notice or activation token.
  auto opened = GioLinkOpener().open(uri);
  g_free(uri);
  if (opened.ok()) return {};
  return tasks_core::CoreError::internal(std::string(kFailed) + opened.error().text);
}

}  // namespace quorvel
