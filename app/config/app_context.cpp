/*
 * Assembles the program's fixed configuration from parts defined elsewhere (identity, base
 * security policy, capability table, notification icon), with the main window described inline.
 */
#include "app_context.hpp"

#include "security_policy.hpp"
#include "shell/reminders/notification_icon.hpp"

namespace quorvel {

AppConfig app_context() {
  // The window opens centred at 1120 by 740, cannot shrink below 640 by 420, and takes no dropped
  // files; capability_table fills its table on its first call, which may be this one.
  return AppConfig{
      .identity = kIdentity,
      .main_window =
          {
              .label = "main",
              .page = "index.html",
              .title = kIdentity.product_name,
              .width = 1120,
              .height = 740,
              .min_width = 640,
              .min_height = 420,
              .centered = true,
              .visible = false,
              .file_drop = false,
          },
      .security_policy = kBaseSecurityPolicy,
      .capability = capability_table(),
      .default_window_icon = notification_icon_png(),
  };
}

}  // namespace quorvel
