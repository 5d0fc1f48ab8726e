// A hidden window's page laid out at the size its window will be shown at, before it is shown.
#include <gtk/gtk.h>

#include <string>

#include "program_windows.hpp"
#include "web_harness.hpp"

namespace quorvel::test {
namespace {

using HiddenViewSize = WebHarness;

std::string page_size(WebKitWebView* view) { return run_script(view, "return innerWidth + 'x' + innerHeight;").value; }

TEST_F(HiddenViewSize, TheHiddenPageHasTheSizeItWillBeShownAt) {
  WebKitWebView* view = open_view("main");
  GtkWindow* window = GTK_WINDOW(window_of(view));
  gtk_window_resize(window, 700, 450);
  // As the program's windows hold their views: shown inside the hidden window.
  gtk_widget_show(GTK_WIDGET(view));

  size_hidden_view(window, ShownArea::Window);
  EXPECT_TRUE(run_until([&] { return page_size(view) == "\"700x450\""; })) << page_size(view);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));

  // Maximized: the monitor's work area.
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &area);
  const std::string work_area = "\"" + std::to_string(area.width) + "x" + std::to_string(area.height) + "\"";
  size_hidden_view(window, ShownArea::WorkArea);
  EXPECT_TRUE(run_until([&] { return page_size(view) == work_area; })) << page_size(view);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
}

}  // namespace
}  // namespace quorvel::test
