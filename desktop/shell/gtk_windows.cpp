/*
 * Holds the program's GTK windows by label and answers the shell's window, pointer and monitor
 * requests. add records a window in windows_ and its label in labels_ under a mutex; the window's
 * destroy signal removes both through forget. Each window operation resolves its label through
 * find, which yields a "no window" error for an unknown label. ScreenPoint and Monitor values are
 * in device pixels, the logical GDK coordinates multiplied by a scale factor, so set_position
 * divides by the window's scale.
 */
#include "gtk_windows.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gdk/gdkwayland.h>

#include "x11_display.hpp"

namespace quorvel {
namespace {

tasks_core::CoreError no_window(std::string_view label) {
  return tasks_core::CoreError::internal("no window " + std::string(label));
}

// Clamped to at least 1, so set_position never divides by zero.
int scale_of(GtkWindow* window) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window))); }

// Logical geometry is multiplied by the monitor's scale: a 1920x1080 area at (1920, 0) with scale
// 2 becomes 3840x2160 at (3840, 0).
Monitor monitor_of(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  return Monitor{ScreenPoint{area.x * scale, area.y * scale}, static_cast<std::uint32_t>(area.width * scale),
                 static_cast<std::uint32_t>(area.height * scale), static_cast<double>(scale)};
}

// The newest time of a user's action: the event being handled, what the X display knows, or the
// last press of the global shortcut.
guint32 newest_user_time(GtkWindow* window, guint32 noted) {
  const guint32 event = gtk_get_current_event_time();
  const guint32 x11 = x11_user_time(window);
  // The largest of the three wins; when none of them knows a time, all are 0 and 0 is passed on.
  return std::max({event, x11, noted});
}

}  // namespace

GtkWindows::GtkWindows(QuickAddBuilder quick_add, BeforeHide before_hide)
    : quick_add_(std::move(quick_add)), before_hide_(std::move(before_hide)) {
  GdkDisplay* display = gdk_display_get_default();
  // False when there is no default display.
  wayland_ = display && GDK_IS_WAYLAND_DISPLAY(display);
}

void GtkWindows::add(std::string_view label, GtkWindow* window) {
  // windows_ is used on the main thread only; labels_ mirrors its keys under the mutex so that
  // exists can answer from other threads.
  windows_[std::string(label)] = window;
  {
    std::lock_guard lock(labels_mutex_);
    labels_.insert(std::string(label));
  }
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     static_cast<GtkWindows*>(self)->forget(GTK_WINDOW(widget));
                   }),
                   this);
}

void GtkWindows::forget(GtkWindow* window) {
  // Windows are matched by pointer, and only the first entry holding it is removed.
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second != window) continue;
    {
      std::lock_guard lock(labels_mutex_);
      labels_.erase(it->first);
    }
    windows_.erase(it);
    return;
  }
}

GtkWindow* GtkWindows::window(std::string_view label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> GtkWindows::labels() const {
  std::vector<std::string> out;
  // Labels come out in the map's sorted order.
  for (const auto& [label, window] : windows_) out.push_back(label);
  return out;
}

tasks_core::Result<GtkWindow*> GtkWindows::find(std::string_view label) const {
  GtkWindow* found = window(label);
  if (!found) return no_window(label);
  return found;
}

void GtkWindows::note_user_time(guint32 time) {
  // Only a newer time replaces the one kept.
  if (time > user_time_) user_time_ = time;
}

bool GtkWindows::on_wayland_display() { return wayland_; }

bool GtkWindows::exists(std::string_view label) {
  std::lock_guard lock(labels_mutex_);
  return labels_.contains(label);
}

tasks_core::Status GtkWindows::show(std::string_view label) {
  auto window = find(label);
  if (!window.ok()) return std::move(window).error();
  gtk_widget_show(GTK_WIDGET(*window));
  return {};
}

tasks_core::Status GtkWindows::hide(std::string_view label) {
  auto window = find(label);
  if (!window.ok()) return std::move(window).error();
  // before_hide_ runs only for a visible window, so hiding an already hidden window does not call
  // it.
  if (gtk_widget_get_visible(GTK_WIDGET(*window)) && before_hide_) before_hide_(label);
  gtk_widget_hide(GTK_WIDGET(*window));
  return {};
}

tasks_core::Status GtkWindows::unminimize(std::string_view label) {
  auto window = find(label);
  if (!window.ok()) return std::move(window).error();
  gtk_window_deiconify(*window);
  return {};
}

tasks_core::Status GtkWindows::set_focus(std::string_view label) {
  auto window = find(label);
  if (!window.ok()) return std::move(window).error();
  gtk_window_present_with_time(*window, newest_user_time(*window, user_time_));
  return {};
}

tasks_core::Result<bool> GtkWindows::is_visible(std::string_view label) {
  auto window = find(label);
  if (!window.ok()) return std::move(window).error();
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(*window)));
}

tasks_core::Result<bool> GtkWindows::is_focused(std::string_view label) {
  auto window = find(label);
  if (!window.ok()) return std::move(window).error();
  // GTK counts a key grab (the global shortcut's own press) as lost focus; the X server does not.
  if (std::optional<bool> x11 = x11_has_input_focus(*window))
    return *x11 && gtk_widget_get_visible(GTK_WIDGET(*window));
  // Used when x11_has_input_focus gives no answer.
  return static_cast<bool>(gtk_window_is_active(*window));
}

tasks_core::Status GtkWindows::set_position(std::string_view label, ScreenPoint point) {
  auto window = find(label);
  if (!window.ok()) return std::move(window).error();
  const int scale = scale_of(*window);
  // Integer division to logical units: (3001, 1000) at scale 2 moves the window to (1500, 500).
  gtk_window_move(*window, point.x / scale, point.y / scale);
  return {};
}

tasks_core::Status GtkWindows::center(std::string_view label) {
  auto window = find(label);
  if (!window.ok()) return std::move(window).error();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(*window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(*window));
  // The monitor is the window's own, else the primary, else the first; with none, GTK is left to
  // centre the window itself.
  GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) {
    gtk_window_set_position(*window, GTK_WIN_POS_CENTER);
    return {};
  }
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(*window, &width, &height);
  // Logical units: a 1920x1080 area at (0, 0) and an 800x600 window give (560, 240).
  gtk_window_move(*window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return {};
}

tasks_core::Status GtkWindows::create_quick_add_window() {
  // An existing quick-add window counts as success and is not built again.
  if (window(kQuickAddWindow)) return {};
  if (!quick_add_) return tasks_core::CoreError::internal("the quick add window cannot be built here");
  // A builder that returns null counts as failure.
  if (!quick_add_()) return tasks_core::CoreError::internal("the quick add window could not be built");
  return {};
}

std::optional<ScreenPoint> GtkWindows::pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0;
  int y = 0;
  // The pointer position is logical, so it is scaled by the monitor under it, or by 1 when none is
  // found.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const int scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
  return ScreenPoint{x * scale, y * scale};
}

std::optional<Monitor> GtkWindows::monitor_at(ScreenPoint point) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    const Monitor monitor = monitor_of(gdk_display_get_monitor(display, i));
    // The bounds are half-open, and the sums are taken in 64 bits so that a large position plus a
    // width cannot overflow.
    if (point.x >= monitor.position.x && point.y >= monitor.position.y &&
        point.x < monitor.position.x + static_cast<std::int64_t>(monitor.width) &&
        point.y < monitor.position.y + static_cast<std::int64_t>(monitor.height)) {
      return monitor;
    }
  }
  return std::nullopt;
}

std::optional<Monitor> GtkWindows::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Unlike center, there is no fallback to the first monitor here.
  if (!monitor) return std::nullopt;
  return monitor_of(monitor);
}

}  // namespace quorvel
