#include "appindicator_tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <utility>

#include "shell/reminders/notification_icon.hpp"

namespace quorvel {

namespace {

struct ItemClick {
  AppIndicatorTray::OnItem* on_item;
  std::string id;
};

}  // namespace

AppIndicatorTray::AppIndicatorTray(std::filesystem::path icon_folder, OnItem on_item, OnShown on_shown)
    : icon_folder_(std::move(icon_folder)), on_item_(std::move(on_item)), on_shown_(std::move(on_shown)) {}

AppIndicatorTray::~AppIndicatorTray() {
  host_.reset();
  if (indicator_) g_object_unref(indicator_);
}

bool AppIndicatorTray::shown() { return host_ && host_->host_present(); }

tasks_core::Status AppIndicatorTray::build(const TrayModel& model) {
  if (indicator_) return tasks_core::CoreError::internal("the tray icon is already built");
  const std::string icon_name = std::filesystem::path(kNotificationIconFileName).stem().string();
  const std::string id = "quorvel-" + model.id;
  indicator_ = app_indicator_new_with_path(id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                           icon_folder_.c_str());
  if (!indicator_) return tasks_core::CoreError::internal("the tray icon could not be created");
  app_indicator_set_title(indicator_, model.tooltip.c_str());

  GtkWidget* menu = gtk_menu_new();
  GtkWidget* first = nullptr;
  for (const TrayMenuItem& entry : model.menu) {
    GtkWidget* item =
        entry.is_separator() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.label.c_str());
    if (!entry.is_separator()) {
      if (!first) first = item;
      g_signal_connect_data(
          item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
            auto* click = static_cast<ItemClick*>(data);
            if (*click->on_item) (*click->on_item)(click->id);
          }),
          new ItemClick{&on_item_, entry.id}, +[](gpointer data, GClosure*) { delete static_cast<ItemClick*>(data); },
          GConnectFlags(0));
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  app_indicator_set_menu(indicator_, GTK_MENU(menu));
  // A middle click on the icon does what the first item does: show the main window.
  if (first) app_indicator_set_secondary_activate_target(indicator_, first);
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  host_ = std::make_unique<StatusNotifierHostWatch>([this](bool present) {
    if (on_shown_) on_shown_(present);
  });
  return {};
}

}  // namespace quorvel
