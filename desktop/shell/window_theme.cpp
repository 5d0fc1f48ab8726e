/*
 * Keeps one CSS provider on the default screen whose text is rebuilt from the light or dark colour
 * set, and paints each registered web view's background in the same colours. The choice starts
 * from the remembered file, else from the desktop's preference. set_dark reloads the provider and
 * repaints the views only when the choice changes, and writes the file only when it holds another
 * word. Views are kept in a set until they are destroyed, so apply can repaint each of them.
 */
#include "window_theme.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "platform/files.hpp"
#include "store/data_file.hpp"

namespace quorvel {
namespace {

constexpr std::string_view kLog = "quorvel_lib";
constexpr const char* kWindowClass = "quorvel-window";

// The page's colours (ui/src/styles/index.css, as sRGB): its background and text, a secondary
// button with its edge, and the primary colour with the text on it.
struct Colours {
  const char* background;
  const char* text;
  const char* button;
  const char* edge;
  const char* primary;
  const char* on_primary;
};
constexpr Colours kLight{"#ffffff", "#0a0a0a", "#f5f5f5", "#d4d4d4", "#2563eb", "#fafafa"};
constexpr Colours kDark{"#0d0e10", "#fafafa", "#252628", "#3f4043", "#438aff", "#0a0a0a"};

// Styles windows that carry kWindowClass, and given-up pages with their labels, buttons and
// suggested-action buttons.
std::string css(const Colours& c) {
  const std::string bg = c.background;
  const std::string fg = c.text;
  return "window." + std::string(kWindowClass) + " { background-color: " + bg + "; }\n" + "." +
         WindowTheme::kGivenUpClass + " { background-color: " + bg + "; color: " + fg + "; }\n" + "." +
         WindowTheme::kGivenUpClass + " label { color: " + fg + "; }\n" + "." + WindowTheme::kGivenUpClass +
         " button { background-image: none; background-color: " + c.button + "; border: 1px solid " + c.edge +
         "; border-radius: 6px; box-shadow: none; text-shadow: none; " + "padding: 6px 18px; outline-color: " + fg +
         "; outline-width: 2px; outline-style: solid; " + "outline-offset: 2px; }\n" + "." +
         WindowTheme::kGivenUpClass + " button label { color: " + fg + "; }\n" + "." + WindowTheme::kGivenUpClass +
         " button.suggested-action { background-color: " + c.primary + "; border-color: " + c.primary + "; }\n" + "." +
         WindowTheme::kGivenUpClass + " button.suggested-action label { color: " + c.on_primary + "; }\n";
}

// Without a remembered theme: whether the desktop prefers dark (the pages' "system" theme follows
// the same preference).
bool desktop_prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  // Both settings are read in one call; the name comes back as an owned copy and is freed below.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  std::string theme = name ? name : "";
  g_free(name);
  std::transform(theme.begin(), theme.end(), theme.begin(), [](unsigned char c) { return std::tolower(c); });
  // Example: a theme named "Adwaita-dark" is lowercased, contains "dark" and counts as dark even
  // with the preference flag off.
  return prefer_dark || theme.find("dark") != std::string::npos;
}

}  // namespace

WindowTheme::WindowTheme(std::filesystem::path file) : file_(std::move(file)) {
  // The file holds one word; anything longer is not ours and is read no further.
  auto remembered = tasks_core::platform::read_file_bytes(file_, 64);
  // Only exactly "dark\n" or "light\n" counts; anything else, or a failed read, leaves remembered_
  // empty.
  if (remembered.ok() && (*remembered == "dark\n" || *remembered == "light\n")) remembered_ = *remembered == "dark\n";
  dark_ = remembered_.value_or(desktop_prefers_dark());
  css_ = gtk_css_provider_new();
  if (GdkScreen* screen = gdk_screen_get_default()) {
    // Application priority puts these rules above the GTK theme's own.
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css_),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  // No view is registered yet, so this only loads the CSS.
  apply();
}

WindowTheme::~WindowTheme() {
  for (WebKitWebView* view : views_) {
    // The destroy handlers would otherwise reach a theme already gone.
    g_signal_handlers_disconnect_by_data(view, this);
  }
  g_object_unref(css_);
}

void WindowTheme::set_dark(bool dark) {
  if (dark != dark_) {
    dark_ = dark;
    apply();
  }
  // A failed write leaves remembered_ unchanged, so the next call tries to write again.
  if (remembered_ == dark) return;
  if (auto written = tasks_core::write_atomic(file_, dark ? "dark\n" : "light\n"); !written.ok()) {
    tasks_core::log_warn(kLog, "could not remember the theme: {}", written.error().text);
    return;
  }
  remembered_ = dark;
}

void WindowTheme::paint_view(WebKitWebView* view) {
  // The destroy handler is connected only on a view's first visit; later calls just repaint.
  if (views_.insert(view).second) {
    g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                       static_cast<WindowTheme*>(data)->views_.erase(WEBKIT_WEB_VIEW(widget));
                     }),
                     this);
  }
  GdkRGBA colour;
  gdk_rgba_parse(&colour, (dark_ ? kDark : kLight).background);
  webkit_web_view_set_background_color(view, &colour);
}

void WindowTheme::paint_window(GtkWindow* window) {
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window)), kWindowClass);
}

void WindowTheme::apply() {
  const std::string text = css(dark_ ? kDark : kLight);
  gtk_css_provider_load_from_data(css_, text.c_str(), static_cast<gssize>(text.size()), nullptr);
  // Walks a copy, so the set is not walked while paint_view works on it.
  for (WebKitWebView* view : std::set<WebKitWebView*>(views_)) paint_view(view);
}

}  // namespace quorvel
