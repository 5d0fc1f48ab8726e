/*
 * Builds the program's two top-level GTK windows around a given view widget and presizes the view
 * of a hidden window. Each builder shows only the view, so the window stays hidden until the
 * program shows it; the quick-add window is realized at once as well. size_hidden_view lays out a
 * hidden window's view at the size it will be shown at, taken from the window or its monitor.
 */
#include "program_windows.hpp"

#include <algorithm>
#include <string>

namespace quorvel {

GtkWindow* build_main_window(const WindowDefinition& definition, GtkWidget* view) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, std::string(definition.title).c_str());
  gtk_window_set_default_size(window, definition.width, definition.height);
  GdkGeometry hints{};
  hints.min_width = definition.min_width;
  hints.min_height = definition.min_height;
  // Only the minimum is set here, so the window manager keeps the window from shrinking below it.
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (definition.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_widget_show(view);
  gtk_container_add(GTK_CONTAINER(window), view);
  return window;
}

GtkWindow* build_quick_add_window(GtkWidget* view) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, "Quick add \u00b7 Quorvel");
  gtk_window_set_default_size(window, 640, 132);
  // The size request, along with not being resizable, keeps the window at 640 × 132.
  gtk_widget_set_size_request(GTK_WIDGET(window), 640, 132);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_widget_show(view);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Built ahead of its first use: its desktop window exists from now on, unmapped.
  gtk_widget_realize(GTK_WIDGET(window));
  return window;
}

void size_hidden_view(GtkWindow* window, ShownArea shown) {
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
  // A shown window is laid out by GTK itself, and a window without a view has nothing to size.
  if (!view || gtk_widget_get_visible(GTK_WIDGET(window))) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  if (shown != ShownArea::Window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Falls back to the first monitor; with no monitor at all the window's own size is kept.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) {
      GdkRectangle area;
      if (shown == ShownArea::WorkArea) {
        gdk_monitor_get_workarea(monitor, &area);
      } else {
        gdk_monitor_get_geometry(monitor, &area);
      }
      width = area.width;
      height = area.height;
    }
  }
  // Nothing is allocated when no size is known yet.
  if (width <= 0 || height <= 0) return;
  // GTK allocates only what it has measured first.
  GtkRequisition minimum;
  gtk_widget_get_preferred_size(view, &minimum, nullptr);
  // Never below the view's minimum: a 1920 × 1040 work area with a 400 × 300 minimum stays 1920 ×
  // 1040, while a 300 wide area with that minimum becomes 400 wide.
  GtkAllocation allocation{0, 0, std::max(width, minimum.width), std::max(height, minimum.height)};
  gtk_widget_size_allocate(view, &allocation);
}

}  // namespace quorvel
