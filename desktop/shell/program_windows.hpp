// The program's two windows as GTK builds them: the main window from its definition and the quick-add window, each holding its web view, both hidden.
#pragma once

#include <gtk/gtk.h>

#include "app_context.hpp"

namespace quorvel {

// The main window: the definition's title and default size, its minimum size as a hint the window
// manager keeps to, centred. The view is shown inside it; the window itself stays hidden until
// the program shows it (never gtk_widget_show_all).
GtkWindow* build_main_window(const WindowDefinition& definition, GtkWidget* view);

// The quick-add window: "Quick add · Quorvel", 640 × 132, without decorations, not resizable,
// always on top, left out of the taskbar and pager, hidden (its desktop window made, unmapped).
GtkWindow* build_quick_add_window(GtkWidget* view);

// What a hidden window will fill once shown: its own size, its monitor's work area (maximized) or
// the whole monitor (full screen).
enum class ShownArea { Window, WorkArea, Monitor };

// Gives a hidden window's view the size it will be shown at, so that the page lays out at that size
// while hidden and its first layout is the one shown, not one at no size at all.
void size_hidden_view(GtkWindow* window, ShownArea area);

}  // namespace quorvel
