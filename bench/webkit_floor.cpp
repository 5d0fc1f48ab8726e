// What WebKitGTK alone costs on this machine: a program with bare web views on a one-line page, its
// start to the first frame drawn and, once settled, the summed PSS of it and its web processes.
// The program's own start and memory figures are read against these.
//
// Usage: quorvel-bench-webkit-floor VIEWS LAUNCHED_MS
//   VIEWS        web views, each in a window of its own (1: the main window; 2: with the quick-add box)
//   LAUNCHED_MS  the wall clock in ms just before the process was started (date +%s%3N)
// Prints tab-separated figures: floor.VIEWS.start_ms and floor.VIEWS.pss_mib.
//
// Started by WebKitWebDriver as the program is (QUORVEL_AUTOMATION=1 in its environment; the driver
// adds --automation), it lets the driver's session drive its first view and runs until it is ended:
// the driver's side reads the page's mark "floor-first-frame" (set as the program's page sets its own
// first-drawn mark) against the wall clock read before the session request, as it reads the program's.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr guint kSettleMs = 5000;  // as the program's memory figure waits after its list is drawn
constexpr guint kGiveUpMs = 60000;

struct Run {
  int views = 1;
  int drawn = 0;
  bool automation = false;
  double launched_ms = 0;
  double first_frame_ms = 0;
  std::vector<WebKitWebView*> views_made;
};

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

long pss_kib(const std::string& pid) {
  std::ifstream rollup("/proc/" + pid + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Pss:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
  }
  return 0;
}

// This process and its children (the web and network processes).
double summed_pss_mib() {
  const std::string own = std::to_string(getpid());
  long kib = pss_kib(own);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == own) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    // After the command's closing parenthesis: state, then the parent's pid.
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && std::to_string(parent) == own) {
      kib += pss_kib(pid);
    }
  }
  return static_cast<double>(kib) / 1024.0;
}

// The page says when its first frame is drawn (the frame after its first animation callback).
constexpr const char* kPage =
    "<!doctype html><html><body><p>Tasks</p><script>"
    "requestAnimationFrame(() => setTimeout(() => {"
    "performance.mark('floor-first-frame'); webkit.messageHandlers.drawn.postMessage(1); }));"
    "</script></body></html>";

void on_drawn(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (++run->drawn != run->views || run->automation) return;
  run->first_frame_ms = wall_ms() - run->launched_ms;
  g_timeout_add(
      kSettleMs,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

// As the program answers a driver: its session's browsing context is the first view.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* run = static_cast<Run*>(data);
  return run->views_made.empty() ? nullptr : run->views_made.front();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "quorvel-bench-webkit-floor");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) != "--automation") args.push_back(argv[i]);
  }
  const char* automation = std::getenv("QUORVEL_AUTOMATION");
  Run run;
  run.automation = automation && std::string(automation) == "1";
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: quorvel-bench-webkit-floor VIEWS LAUNCHED_MS\n");
    return 2;
  }
  run.views = std::atoi(args[1]);
  run.launched_ms = std::strtod(args[2], nullptr);
  if (run.views < 1 || (run.launched_ms <= 0 && !run.automation)) return 2;
  gtk_init(&argc, &argv);
  if (run.automation) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &run);
  }
  for (int i = 0; i < run.views; ++i) {
    WebKitUserContentManager* scripts = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(scripts, "drawn");
    g_signal_connect(scripts, "script-message-received::drawn", G_CALLBACK(on_drawn), &run);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", scripts, "is-controlled-by-automation",
                                static_cast<gboolean>(run.automation), nullptr));
    run.views_made.push_back(WEBKIT_WEB_VIEW(view));
    // As the program's views are set.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
    gtk_widget_show_all(window);
  }
  // A page that never draws ends the run without figures; under a driver, the driver ends it.
  if (!run.automation)
    g_timeout_add(
        kGiveUpMs,
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  gtk_main();
  if (run.automation) return 0;
  if (run.drawn < run.views) {
    std::fprintf(stderr, "quorvel-bench-webkit-floor: the pages were not drawn within %u ms\n", kGiveUpMs);
    return 1;
  }
  std::printf("floor.%d.start_ms\t%.1f\nfloor.%d.pss_mib\t%.1f\n", run.views, run.first_frame_ms, run.views,
              summed_pss_mib());
  return 0;
}
