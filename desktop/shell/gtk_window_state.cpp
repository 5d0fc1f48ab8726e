/*
 * Remembers and restores each labelled window's normal size, position, maximized, full-screen and
 * decoration state. watch hooks GTK's geometry events and defers to look_at, which records what
 * GTK reports into seen_. restore applies a record from the lazily read file and seeds seen_ with
 * it. save looks once more, merges the seen state with the current decoration into the records and
 * rewrites the whole file.
 */
#include "gtk_window_state.hpp"

#include <utility>
#include <vector>

#include "x11_display.hpp"

namespace quorvel {
namespace {

// Positions are read and applied only where on_x11 holds for the widget; elsewhere a record
// carries no position from this code.
bool positions_kept(GtkWindow* window) { return on_x11(GTK_WIDGET(window)); }

ScreenArea area_of(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return ScreenArea{area.x, area.y, area.width, area.height};
}

// Collects every monitor's area and picks the primary, falling back to monitor 0 when the display
// names none, then leaves the placement to place_on_monitors; with no monitors the primary passed
// is nullopt.
ScreenPoint on_a_monitor(GtkWindow* window, ScreenPoint position, std::int32_t width, std::int32_t height) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  std::vector<ScreenArea> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(area_of(gdk_display_get_monitor(display, i)));
  }
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
  return place_on_monitors(position, width, height, monitors,
                           primary ? std::optional<ScreenArea>(area_of(primary)) : std::nullopt);
}

}  // namespace

GtkWindowState::GtkWindowState(std::filesystem::path file, Lookup lookup)
    : file_(std::move(file)), lookup_(std::move(lookup)) {}

WindowStates& GtkWindowState::states() {
  // The file is read on the first call only; the cached map then also holds every record save has
  // written since.
  if (!states_) states_ = read_window_states(file_);
  return *states_;
}

void GtkWindowState::look_at(std::string_view label, GtkWindow* window) {
  Seen& seen = seen_[std::string(label)];
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  // State flags are read only from a mapped window that has a GdkWindow; otherwise the flags last
  // seen stay.
  if (gdk_window && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    const GdkWindowState state = gdk_window_get_state(gdk_window);
    seen.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    seen.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  // Size and position are taken only while the window is visible and in its normal state, so
  // seen.normal keeps the geometry to return to: an 800x600 window that is then maximized still
  // has 800x600 here.
  if (!gtk_widget_get_visible(GTK_WIDGET(window)) || seen.maximized || seen.fullscreen) return;
  WindowGeometry normal;
  gtk_window_get_size(window, &normal.width, &normal.height);
  if (positions_kept(window)) {
    ScreenPoint position;
    gtk_window_get_position(window, &position.x, &position.y);
    normal.position = position;
  }
  seen.normal = normal;
}

void GtkWindowState::watch(std::string_view label, GtkWindow* window) {
  // Each Watch sits on the heap in watches_, so the address handed to GTK as signal data stays put
  // as the vector grows.
  watches_.push_back(std::make_unique<Watch>(Watch{this, std::string(label), false}));
  Watch* watch = watches_.back().get();
  // GTK takes in the new geometry in its own handlers, after the signal's: look once they ran.
  const auto follow = +[](GtkWidget* widget, GdkEvent*, gpointer data) -> gboolean {
    auto* w = static_cast<Watch*>(data);
    // queued merges a burst of events into one pending look.
    if (w->queued) return FALSE;
    w->queued = true;
    // The reference keeps the widget alive until the idle source's destroy notify drops it, even
    // if the window is destroyed meanwhile.
    g_object_ref(widget);
    struct Look {
      Watch* watch;
      GtkWidget* widget;
    };
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        +[](gpointer data) -> gboolean {
          auto* look = static_cast<Look*>(data);
          // Cleared before looking, so the next event can queue another look.
          look->watch->queued = false;
          if (!gtk_widget_in_destruction(look->widget))
            look->watch->memory->look_at(look->watch->label, GTK_WINDOW(look->widget));
          return G_SOURCE_REMOVE;
        },
        new Look{w, widget},
        +[](gpointer data) {
          auto* look = static_cast<Look*>(data);
          g_object_unref(look->widget);
          delete look;
        });
    return FALSE;
  };
  g_signal_connect(window, "configure-event", G_CALLBACK(follow), watch);
  g_signal_connect(window, "window-state-event", G_CALLBACK(follow), watch);
}

tasks_core::Status GtkWindowState::restore(std::string_view label) {
  GtkWindow* window = lookup_(label);
  if (!window) return tasks_core::CoreError::internal("no window " + std::string(label));
  const auto it = states().find(label);
  // Without a record the window is left as built, and this still counts as success.
  if (it == states().end()) return {};
  const WindowGeometry& saved = it->second;

  gtk_window_set_default_size(window, saved.width, saved.height);
  gtk_window_resize(window, saved.width, saved.height);
  Seen& seen = seen_[std::string(label)];
  // Seeding seen_ lets a save before the window is ever shown write back the restored record
  // instead of nothing.
  seen.normal = saved;
  if (saved.position && positions_kept(window)) {
    const ScreenPoint at = on_a_monitor(window, *saved.position, saved.width, saved.height);
    // GTK_WIN_POS_NONE keeps a placement policy from overriding the explicit move.
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, at.x, at.y);
    // The record takes the position as placed on a monitor, not as saved.
    seen.normal->position = at;
  }
  gtk_window_set_decorated(window, saved.decorated);
  if (saved.maximized) gtk_window_maximize(window);
  if (saved.fullscreen) gtk_window_fullscreen(window);
  seen.maximized = saved.maximized;
  seen.fullscreen = saved.fullscreen;
  return {};
}

const GtkWindowState::Seen* GtkWindowState::seen(std::string_view label) const {
  const auto it = seen_.find(label);
  return it == seen_.end() ? nullptr : &it->second;
}

tasks_core::Status GtkWindowState::save(std::string_view label) {
  GtkWindow* window = lookup_(label);
  if (!window) return tasks_core::CoreError::internal("no window " + std::string(label));
  // The window is looked at first, so a visible window is saved as it is now.
  look_at(label, window);
  const Seen& seen = seen_[std::string(label)];
  // A window never seen in its normal state and never restored writes nothing, and its earlier
  // record stays.
  if (!seen.normal) return {};
  WindowGeometry geometry = *seen.normal;
  geometry.maximized = seen.maximized;
  geometry.fullscreen = seen.fullscreen;
  geometry.decorated = gtk_window_get_decorated(window);
  // Every record, including those of windows not touched in this run, is written back.
  states()[std::string(label)] = geometry;
  return write_window_states(file_, states());
}

}  // namespace quorvel
