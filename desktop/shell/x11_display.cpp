#include "x11_display.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace quorvel {

bool on_x11(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
  return GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget));
#else
  (void)widget;
  return false;
#endif
}

guint32 x11_user_time(GtkWindow* window) {
  guint32 time = 0;
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_X11_DISPLAY(display)) return 0;
  time = gdk_x11_display_get_user_time(display);
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    const guint32 now = gdk_x11_get_server_time(gdk_window);
    if (now > time) time = now;
  }
#else
  (void)window;
#endif
  return time;
}

}  // namespace quorvel
