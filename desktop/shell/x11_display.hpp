// What only an X11 display tells: whether windows run on one, and the newest time of a user's action there.
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace quorvel {

// Whether the widget's display is X11 (where windows have positions the program may set and read).
bool on_x11(GtkWidget* widget);

// The newest time of a user's action the X display knows of for the window: what the display last
// saw (a second start's hand-off carries its launcher's time there) or the X server's time now,
// whichever is later; 0 off X11.
guint32 x11_user_time(GtkWindow* window);

// Whether the X server's input focus is on the window (or inside it); none off X11. A key grab (our
// own global shortcut's included) takes no input focus away, where GTK reports it as lost.
std::optional<bool> x11_has_input_focus(GtkWindow* window);

}  // namespace quorvel
