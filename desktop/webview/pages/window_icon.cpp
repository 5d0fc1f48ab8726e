/*
 * Decodes PNG bytes with a gdk-pixbuf loader and makes the result GTK's default window icon. A
 * failure is logged and returned as an error.
 */
#include "pages/window_icon.hpp"

#include <gtk/gtk.h>

#include "base/log.hpp"
#include "webview_log.hpp"

namespace quorvel {
namespace {

tasks_core::Result<GdkPixbuf*> read_png(std::span<const std::uint8_t> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  // Short-circuits, so nothing is written when no loader was made. Close is needed as well,
  // because it finishes decoding and reports a truncated image.
  const bool read = loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
                    gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The pixbuf belongs to the loader, so this reference keeps it after the loader is released.
  if (pixbuf) g_object_ref(pixbuf);
  if (loader) {
    // A loader that was not closed is closed before release, with any error from that close
    // ignored.
    if (!read) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
  if (pixbuf) return pixbuf;
  // Decoding can succeed yet give no pixbuf and no GError; this text covers that case.
  std::string text = error ? error->message : "the image holds no picture";
  if (error) g_error_free(error);
  return tasks_core::CoreError::internal(text);
}

}  // namespace

tasks_core::Status set_default_window_icon(std::span<const std::uint8_t> png) {
  auto pixbuf = read_png(png);
  if (!pixbuf.ok()) {
    tasks_core::log_warn(kWebviewLog, "failed to load the default window icon from the application icon resource: {}",
                         tasks_core::core_error_message(pixbuf.error()));
    return std::move(pixbuf).error();
  }
  gtk_window_set_default_icon(*pixbuf);
  // Releases read_png's reference once the pixbuf has been handed to GTK.
  g_object_unref(*pixbuf);
  return {};
}

}  // namespace quorvel
