// The windows' own colours in the pages' theme, light or dark: what a window shows before its page draws, while a crashed page loads again and in place of a page given up; the next start begins with the last one.
#pragma once

#include <filesystem>
#include <optional>
#include <set>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quorvel {

// Main thread only, after GTK has started.
class WindowTheme {
 public:
  // Begins with the theme remembered in `file`; without one, with the desktop's own preference.
  explicit WindowTheme(std::filesystem::path file);
  ~WindowTheme();
  WindowTheme(const WindowTheme&) = delete;
  WindowTheme& operator=(const WindowTheme&) = delete;

  bool dark() const { return dark_; }

  // Follows the pages' theme: repaints every view and window when it changed, and remembers it
  // when the file holds another one or none.
  void set_dark(bool dark);

  // The view's own background (drawn before its page and while it loads again) follows the theme.
  void paint_view(WebKitWebView* view);
  // The window's background, and a given-up page in it, follow the theme.
  static void paint_window(GtkWindow* window);

  // The style class of a given-up page (see given_up_page.hpp).
  static constexpr const char* kGivenUpClass = "quorvel-given-up";

 private:
  void apply();

  std::filesystem::path file_;
  bool dark_ = false;
  // What the file holds: none when it holds no theme.
  std::optional<bool> remembered_;
  GtkCssProvider* css_ = nullptr;
  std::set<WebKitWebView*> views_;
};

}  // namespace quorvel
