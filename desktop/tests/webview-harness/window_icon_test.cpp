// The windows' default icon: the carried PNG image; a damaged image only logs, and the views still load.
#include <gtest/gtest.h>

#include "app_context.hpp"
#include "base/log.hpp"
#include "pages/window_icon.hpp"
#include "web_harness.hpp"

namespace quorvel::test {
namespace {

using WindowIcon = WebHarness;

TEST_F(WindowIcon, ADamagedImageLogsTheWarningAndTheViewsStillLoad) {
  tasks_core::LogCapture log;
  const unsigned char damaged[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 7};
  EXPECT_FALSE(set_default_window_icon(damaged).ok());
  EXPECT_TRUE(log.contains("failed to load the default window icon from the application icon resource: "))
      << ::testing::PrintToString(log.lines());
  EXPECT_EQ(gtk_window_get_default_icon_list(), nullptr);
  open_view("main");
  open_view("quick-add");
}

TEST_F(WindowIcon, TheCarriedImageBecomesEveryWindowsIcon) {
  ASSERT_TRUE(set_default_window_icon(app_context().default_window_icon).ok());
  GList* icons = gtk_window_get_default_icon_list();
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->data)), 256);
  g_list_free(icons);
}

}  // namespace
}  // namespace quorvel::test
