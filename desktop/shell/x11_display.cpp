/*
 * Answers X11-only questions about a GTK window: whether its display is X11, the latest X time
 * known for it, and whether it holds the input focus. Each falls back to false, zero or no answer
 * when GDK lacks X11 support or the display is not X11.
 */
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
  // The time of the last user event GDK saw; the server's current time, when it is later, replaces
  // it.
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

std::optional<bool> x11_has_input_focus(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  // No answer when the window is not yet realized or not on X11.
  if (!GDK_IS_X11_DISPLAY(display) || !gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return std::nullopt;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window own = GDK_WINDOW_XID(gdk_window);
  Window focus = None;
  int revert = 0;
  // Windows may vanish during the walk, so X errors are trapped and ignored.
  gdk_x11_display_error_trap_push(display);
  XGetInputFocus(xdisplay, &focus, &revert);
  // The focus may sit on a window inside ours (GDK's own focus window): walk up to the root.
  for (int depth = 0; depth < 32 && focus != None && focus != PointerRoot && focus != own; ++depth) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(xdisplay, focus, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    // A parent that is the root means the focus sits in another top-level window.
    if (parent == root) {
      focus = None;
      break;
    }
    focus = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return focus == own;
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace quorvel
