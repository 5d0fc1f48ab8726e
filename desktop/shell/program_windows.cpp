#include "program_windows.hpp"

#include <string>

namespace quorvel {

GtkWindow* build_main_window(const WindowDefinition& definition, GtkWidget* view) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, std::string(definition.title).c_str());
  gtk_window_set_default_size(window, definition.width, definition.height);
  GdkGeometry hints{};
  hints.min_width = definition.min_width;
  hints.min_height = definition.min_height;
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

}  // namespace quorvel
