#include "gtk_program.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appindicator_tray.hpp"
#include "base/log.hpp"
#include "bridge/bridge.hpp"
#include "bridge/bridge_event_sink.hpp"
#include "bridge/command_bridge.hpp"
#include "commands/view_commands.hpp"
#include "credentials/secret_service_store.hpp"
#include "dav/http_transport.hpp"
#include "gio_link_opener.hpp"
#include "gio_package_installer.hpp"
#include "given_up_page.hpp"
#include "glib_log.hpp"
#include "glib_main_thread.hpp"
#include "glib_restart.hpp"
#include "gtk_window_state.hpp"
#include "gtk_windows.hpp"
#include "keybinder_shortcut.hpp"
#include "libnotify_notifier.hpp"
#include "main_loop_trace.hpp"
#include "pages/asset_table.hpp"
#include "pages/page_recovery.hpp"
#include "pages/page_starts.hpp"
#include "pages/web_session.hpp"
#include "pages/webview_factory.hpp"
#include "pages/window_icon.hpp"
#include "portal_shortcut.hpp"
#include "program_windows.hpp"
#include "runtime.hpp"
#include "session_bus_early.hpp"
#include "shell/platform/app_folders.hpp"
#include "shell/platform/process_environment.hpp"
#include "shell/platform/xdg_autostart.hpp"
#include "shell/quick_add/quick_add.hpp"
#include "shell/quick_add/shortcut.hpp"
#include "shell/shell_app.hpp"
#include "shell/start/exit_hook.hpp"
#include "shell/start/launch_flags.hpp"
#include "shell/start/program_start.hpp"
#include "shell/start/setup.hpp"
#include "shell/start/startup_environment.hpp"
#include "shell/start/store_preload.hpp"
#include "shell/windows/tray_events.hpp"
#include "shell/windows/window_events.hpp"
#include "store/cache_file.hpp"
#include "trace/call_trace.hpp"
#include "update/program_updater.hpp"
#include "update/restart.hpp"
#include "window_theme.hpp"
#include "x11_display.hpp"

namespace quorvel {
namespace {

constexpr std::string_view kLog = "quorvel_lib";
// How long the end of the process waits for running tasks once the cache is saved: an abandoned
// request returns within about a second.
constexpr std::chrono::milliseconds kWorkerPatience{1200};

// Everything the primary instance builds, on the main thread, for the life of the process.
struct Program;

// Process control: an exit request keeps its code and ends the run loop from the main thread,
// after the session bus has sent what it holds (a second start's answer to its "--quit").
class GtkExit final : public ExitService {
 public:
  explicit GtkExit(GApplication* application) : application_(application) {}

  void request_exit(int code) override {
    code_.store(code);
    g_object_ref(application_);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
          auto* application = G_APPLICATION(data);
          if (GDBusConnection* bus = g_application_get_dbus_connection(application)) {
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
          }
          g_application_quit(application);
          return G_SOURCE_REMOVE;
        },
        application_, g_object_unref);
  }

  int code() const { return code_.load(); }

 private:
  GApplication* application_;
  std::atomic<int> code_{0};
};

struct Program {
  // Made from the start's inputs; every service below starts empty and is made at start-up.
  Program(const AppConfig& config, LaunchFlags flags, RestartPlan& restart)
      : config(config), flags(std::move(flags)), restart(restart) {}

  const AppConfig& config;
  LaunchFlags flags;
  RestartPlan& restart;
  GtkApplication* application = nullptr;
  bool started = false;

  std::shared_ptr<ProcessEnvironment> environment = std::make_shared<ProcessEnvironment>();
  std::shared_ptr<GlibMainThread> main_thread = std::make_shared<GlibMainThread>();
  std::shared_ptr<GtkExit> exit;
  Runtime runtime{4, 2};

  std::unique_ptr<WindowTheme> theme;
  std::unique_ptr<WebSession> session;
  std::unique_ptr<PageRecovery> recovery;
  // Before the bridge, which reaches it: it goes after the bridge.
  std::unique_ptr<Updater> updater;
  std::unique_ptr<Bridge> bridge;
  CommandHandler commands;
  std::shared_ptr<BridgeEventSink> events;
  std::shared_ptr<GtkWindows> windows;
  std::shared_ptr<GtkWindowState> window_state;
  std::shared_ptr<LibnotifyNotifier> notifier;
  std::shared_ptr<ShortcutService> shortcut;
  std::shared_ptr<AppIndicatorTray> tray;
  std::optional<ShellApp> shell;
  // The views' first pages load one at a time.
  PageStarts page_starts;
  // The main window's view while its page waits for the quick-add box's (see start_main_page_later).
  WebKitWebView* waiting_main_page = nullptr;

  GtkWidget* view(const std::string& label, PageStart start = PageStart::Now) {
    WebKitWebView* view = create_webview(*session, *bridge, label, {}, PageStart::Later);
    theme->paint_view(view);
    recovery->watch(view, label);
    if (start == PageStart::Now) page_starts.start(view);
    return GTK_WIDGET(view);
  }

  // A start for the quick-add box alone (the main window stays hidden): the main window's page
  // starts loading once the box's page has reported ready, has failed or has lost its web process,
  // or once the main window is shown, whichever comes first. Both pages share one web process:
  // until then the box's page has it to itself, instead of waiting behind the main window's much
  // larger page.
  void start_main_page_later(WebKitWebView* main_view) {
    waiting_main_page = main_view;
    g_signal_connect_swapped(main_view, "map", G_CALLBACK(+[](Program* program) { program->start_main_page(); }), this);
  }
  void start_main_page() {
    if (WebKitWebView* view = std::exchange(waiting_main_page, nullptr)) page_starts.start(view);
  }
  // The box's page can no longer report ready: the main window's page waits no longer.
  void watch_box_page(WebKitWebView* box_view) {
    if (!waiting_main_page) return;
    g_signal_connect_swapped(box_view, "load-failed", G_CALLBACK(+[](Program* program) -> gboolean {
                               program->start_main_page();
                               return FALSE;
                             }),
                             this);
    g_signal_connect_swapped(box_view, "web-process-terminated",
                             G_CALLBACK(+[](Program* program) { program->start_main_page(); }), this);
  }
  GtkWidget* box_view() {
    GtkWidget* made = view(std::string(kQuickAddWindow));
    watch_box_page(WEBKIT_WEB_VIEW(made));
    return made;
  }
  // The box's view made at the start, before its window (held until the window takes it).
  GtkWidget* early_box_view = nullptr;
  GtkWindow* build_box_window() {
    const bool held = early_box_view != nullptr;
    GtkWidget* made = held ? std::exchange(early_box_view, nullptr) : box_view();
    GtkWindow* window = build_quick_add_window(made);
    if (held) g_object_unref(made);
    return hold_window(kQuickAddWindow, window);
  }

  // Hands a window's events to the program's window-event hook: a close request (which goes
  // through unless the hook cancels it), a loss of the focus and a change of its state.
  void watch_events(std::string_view label, GtkWindow* window) {
    struct Watch {
      Program* program;
      std::string label;
      // The window has held the focus since it was last shown: only then is a focus-out a loss.
      bool focused = false;
    };
    auto* watch = new Watch{this, std::string(label)};
    g_object_set_data_full(
        G_OBJECT(window), "quorvel-window-events", watch, +[](gpointer data) { delete static_cast<Watch*>(data); });
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       auto* watch = static_cast<Watch*>(data);
                       return watch->program->window_event(watch->label, WindowEvent::Kind::CloseRequested);
                     }),
                     watch);
    g_signal_connect(window, "map",
                     G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<Watch*>(data)->focused = false; }), watch);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       static_cast<Watch*>(data)->focused = true;
                       return FALSE;
                     }),
                     watch);
    g_signal_connect(window, "focus-out-event",
                     G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer data) -> gboolean {
                       auto* watch = static_cast<Watch*>(data);
                       // A window shown again before the window manager has moved the focus away from its last
                       // showing gets that late move: it has not held the focus yet, so it has lost nothing.
                       if (!watch->focused) return FALSE;
                       // A key grab (the global shortcut's press among them) is no loss of the focus.
                       if (x11_has_input_focus(GTK_WINDOW(widget)).value_or(false)) return FALSE;
                       watch->focused = false;
                       watch->program->window_event(watch->label, WindowEvent::Kind::FocusLost);
                       return FALSE;
                     }),
                     watch);
    g_signal_connect(window, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       auto* watch = static_cast<Watch*>(data);
                       watch->program->window_event(watch->label, WindowEvent::Kind::Other);
                       return FALSE;
                     }),
                     watch);
  }

  // True when the hook cancelled a close request. A window that closes keeps its state first.
  bool window_event(const std::string& label, WindowEvent::Kind kind) {
    WindowEvent event{kind};
    if (shell) {
      on_window_event(*shell, label, event);
    } else if (kind == WindowEvent::Kind::CloseRequested) {
      event.cancel_close();
      (void)windows->hide(label);
    }
    if (kind == WindowEvent::Kind::CloseRequested && !event.close_cancelled) (void)window_state->save(label);
    return event.close_cancelled;
  }

  // In a Wayland session no program may grab keys (a grab through XWayland sees only X11
  // windows): the desktop portal serves the shortcut there. Elsewhere keybinder grabs them on X11.
  std::shared_ptr<ShortcutService> make_shortcut(bool wayland) {
    if (wayland) {
      return std::make_shared<PortalShortcut>(
          [this] {
            if (shell) on_quick_add_shortcut(*shell, true);
          },
          [this](const std::string& reason) {
            if (shell) on_quick_add_shortcut_refused(*shell, reason);
          });
    }
    return std::make_shared<KeybinderShortcut>([this](guint32 time) {
      windows->note_user_time(time);
      if (shell) on_quick_add_shortcut(*shell, true);
    });
  }

  GtkWindow* hold_window(std::string_view label, GtkWindow* window) {
    gtk_window_set_application(window, application);
    WindowTheme::paint_window(window);
    windows->add(label, window);
    window_state->watch(label, window);
    watch_events(label, window);
    (void)window_state->restore(label);
    return window;
  }

  // The primary's own start: web views, the main window (hidden), the setup step.
  void start() {
    trace_hop("start build");
    auto data_dir = application_data_dir(*environment);
    if (!data_dir.ok()) fatal_stop(tasks_core::core_error_message(data_dir.error()));
    StorePreload store_preload(*data_dir / tasks_core::kCacheFileName);
    const std::filesystem::path cache =
        std::filesystem::path(g_get_user_cache_dir()) / kIdentity.identifier / "webview";
    // The windows' own background is the pages' theme before any page draws.
    theme = std::make_unique<WindowTheme>(*data_dir / ".window-theme");
    session = std::make_unique<WebSession>(WebSessionFolders{*data_dir / "webview", cache}, embedded_asset_table(),
                                           config.security_policy);
    recovery = std::make_unique<PageRecovery>(PageRecovery::Hooks{
        [this](const std::string& lost) {
          if (shell) window_page_lost(*shell, lost);
        },
        [this](const std::string&) {
          return build_given_up_page({[this] { recovery->restart_given_up(); }, [this] { exit->request_exit(0); }});
        }});
    // Test-only: a WebDriver may drive the main window's view.
    if (environment->variable(kAutomationVariable) == kAutomationOn) {
      session->allow_automation(
          std::string(kMainWindow),
          AutomationInfo{std::string(config.identity.product_name), std::string(config.identity.version)},
          [this]() -> WebKitWebView* {
            GtkWindow* main = windows ? windows->window(kMainWindow) : nullptr;
            GtkWidget* child = main ? gtk_bin_get_child(GTK_BIN(main)) : nullptr;
            return child ? WEBKIT_WEB_VIEW(child) : nullptr;
          });
    }
    const PostToMain post = [main = main_thread](std::function<void()> task) {
      return main->post(std::move(task)).ok();
    };
    updater = make_program_updater(*environment, std::make_shared<GioPackageInstaller>());
    bridge = std::make_unique<Bridge>(
        BridgeOptions{std::string(config.identity.version),
                      [this](CommandCall call) {
                        if (call.name == "window_ready" && call.window == kQuickAddWindow) start_main_page();
                        commands(std::move(call));
                      },
                      post, [this](const std::string&, bool dark) { theme->set_dark(dark); }, updater.get(), &restart});
    events = std::make_shared<BridgeEventSink>(*bridge);
    // The main window's view first: its web process starts and loads the page while the rest of
    // the program is built (the page's calls wait for the run loop, which starts after). On a start
    // for the quick-add box alone the page waits for the box's.
    const bool box_alone = flags.quick_add && !flags.show;
    GtkWidget* main_view = view(std::string(kMainWindow), box_alone ? PageStart::Later : PageStart::Now);
    if (box_alone) {
      start_main_page_later(WEBKIT_WEB_VIEW(main_view));
      // The box's page starts now, with the web process, while the rest of the program is built.
      early_box_view = GTK_WIDGET(g_object_ref_sink(box_view()));
    }
    // Before the first window: each window takes it when it is made.
    (void)set_default_window_icon(config.default_window_icon);

    windows = std::make_shared<GtkWindows>([this] { return build_box_window(); },
                                           [this](std::string_view label) { (void)window_state->save(label); });
    window_state = std::make_shared<GtkWindowState>(*data_dir / std::string(kWindowStateFileName),
                                                    [this](std::string_view label) { return windows->window(label); });
    tray = std::make_shared<AppIndicatorTray>(
        *data_dir,
        [this](std::string_view id) {
          if (shell) on_tray_menu_event(*shell, id);
        },
        [this](bool shown) {
          if (shell) on_tray_shown_changed(*shell, shown);
        });
    notifier = std::make_shared<LibnotifyNotifier>();
    auto autostart = std::make_shared<XdgAutostart>(environment, "--hidden");
    // GtkWindows serves as both the window and the pointer service; the shortcut follows below.
    ShellPort port{.windows = windows,
                   .pointer = windows,
                   .events = events,
                   .exit = exit,
                   .main_thread = main_thread,
                   .shortcut = nullptr,
                   .notifier = notifier,
                   .tray = tray,
                   .launch_at_login = autostart,
                   .links = std::make_shared<GioLinkOpener>(),
                   .window_state = window_state,
                   .environment = environment};
    shortcut = make_shortcut(wayland_session(port));
    port.shortcut = shortcut;
    shell.emplace(port, runtime, tasks_core::make_system_credential_store());
    // The pages read the whole store through the app scheme (at start, and after a gap in the
    // changes they were told).
    session->serve_snapshot([app_handle = *shell]() -> std::optional<std::string> {
      std::optional<App> app = app_handle.app();
      if (!app) return std::nullopt;
      return commands::snapshot_text(app->state());
    });
    // The quick-add box reads only the lists (at its start and each time it opens).
    session->serve_lists([app_handle = *shell]() -> std::optional<std::string> {
      std::optional<App> app = app_handle.app();
      if (!app) return std::nullopt;
      return commands::snapshot_text_without_tasks(app->state());
    });
    // The main window draws its first screen from the tasks it showed there before.
    session->serve_first_part([app_handle = *shell](const std::vector<std::string>& ids) -> std::optional<std::string> {
      std::optional<App> app = app_handle.app();
      if (!app) return std::nullopt;
      return commands::snapshot_text_of_tasks(app->state(), ids);
    });
    commands = dispatcher_handler(*shell);
    route_notifier_activations(*shell, *notifier);

    GtkWindow* main = hold_window(kMainWindow, build_main_window(config.main_window, main_view));
    const GtkWindowState::Seen* seen = window_state->seen(kMainWindow);
    size_hidden_view(main, seen && seen->fullscreen  ? ShownArea::Monitor
                           : seen && seen->maximized ? ShownArea::WorkArea
                                                     : ShownArea::Window);
    // Its desktop window and the view's are made now, unmapped: the show on the page's ready signal
    // then only maps them.
    gtk_widget_realize(GTK_WIDGET(main));
    if (auto set_up = setup(*shell, flags, &store_preload); !set_up.ok())
      fatal_stop(tasks_core::core_error_message(set_up.error()));
    trace_hop("start set up");
  }

  // The loop has ended: nothing reaches the main thread any more, requests still waiting for a
  // server are abandoned, the windows keep their state (after taking in what the display still
  // holds: a last move or resize), the exit hook saves the cache, and the bus name goes to whoever
  // starts the program next. Nothing waits for a server.
  void shut_down() {
    main_thread->close();
    tasks_core::abandon_all_requests();
    if (notifier) notifier->close();
    if (windows) {
      if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
      for (int round = 0; round < 100 && g_main_context_iteration(nullptr, FALSE); ++round) {
      }
      for (const std::string& label : windows->labels()) (void)window_state->save(label);
    }
    if (shell) on_exit(*shell);
    release_bus_name();
  }

  // GApplication gives its name up only when it is finalized, after the workers have ended.
  void release_bus_name() {
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application));
    if (!bus) return;
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "ReleaseName", g_variant_new("(s)", std::string(kIdentity.identifier).c_str()),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    if (reply) g_variant_unref(reply);
    if (error) {
      tasks_core::log_warn(kLog, "giving up the bus name failed: {}", error->message);
      g_error_free(error);
    }
  }
};

void on_startup(GApplication* application, gpointer data) {
  auto* program = static_cast<Program*>(data);
  route_glib_logs();
  if (auto logging = start_logging(*program->environment, true); !logging.ok()) {
    std::fprintf(stderr, "quorvel: no log file: %s\n", tasks_core::core_error_message(logging.error()).c_str());
  }
  make_program_files_private(*program->environment);
  if (!g_application_get_dbus_connection(application)) {
    tasks_core::log_warn(kLog, "no session bus: this instance runs on its own, later starts do not reach it");
  }
  // Every window may be hidden; only an exit request ends the program.
  g_application_hold(application);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    g_unix_signal_add(
        signal,
        +[](gpointer data) -> gboolean {
          static_cast<Program*>(data)->exit->request_exit(0);
          return G_SOURCE_CONTINUE;
        },
        program);
  }
}

int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* program = static_cast<Program*>(data);
  if (!g_application_command_line_get_is_remote(line)) {
    if (!program->started) {
      program->started = true;
      program->start();
    }
    return 0;
  }
  gint argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  // The whole list, program path first, each turned into text as the command line is.
  std::vector<const char*> shifted{""};
  for (gint i = 0; i < argc; ++i) shifted.push_back(argv[i]);
  const std::vector<std::string> arguments = arguments_after_program(static_cast<int>(shifted.size()), shifted.data());
  g_strfreev(argv);
  // A window whose page was given up is not shown that way again: a new start starts it again.
  if (program->recovery) program->recovery->restart_given_up();
  if (program->shell) on_second_instance(*program->shell, arguments, {});
  return 0;
}

void on_shutdown(GApplication*, gpointer data) { static_cast<Program*>(data)->shut_down(); }

}  // namespace

int run_desktop(const AppConfig& config, const LaunchFlags& flags, int argc, char** argv) {
  // Only the full program's start comes here (help and version have ended before): the session bus
  // is connected while the application is made, for the registration below.
  SessionBusEarly bus;
  // A copy started by a restart becomes the primary only once the copy before it has gone.
  if (!wait_for_previous_instance(kIdentity.identifier)) {
    std::fprintf(stderr, "quorvel: the previous instance is still running\n");
  }
  ProcessEnvironment process;
  RestartPlan restart(process.executable_path().value_or(std::filesystem::path(argv[0])));
  Program program(config, flags, restart);
  program.application =
      gtk_application_new(std::string(kIdentity.identifier).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  GApplication* application = G_APPLICATION(program.application);
  program.exit = std::make_shared<GtkExit>(application);
  g_signal_connect(application, "startup", G_CALLBACK(on_startup), &program);
  g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), &program);
  g_signal_connect(application, "shutdown", G_CALLBACK(on_shutdown), &program);

  // Without a session bus there is no one instance to be: the program runs on its own.
  GError* error = nullptr;
  bus.wait();
  if (!g_application_register(application, nullptr, &error)) {
    std::fprintf(stderr, "quorvel: %s; running without the single-instance hand-off\n",
                 error ? error->message : "no session bus");
    if (error) g_error_free(error);
    g_application_set_flags(application,
                            GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_NON_UNIQUE));
  }
  trace_hop("start registered");
  trace_main_loop_busy(nullptr);
  const int status = g_application_run(application, argc, argv);
  const int code = program.started ? program.exit->code() : status;
  // The cache is saved: a task still waiting (for an abandoned request to return, for the keyring)
  // is not waited for past this.
  const bool ended = program.runtime.shutdown_within(kWorkerPatience);
  if (!ended) {
    tasks_core::log_info(kLog, "leaving tasks that are still running behind");
    if (!restart.requested()) {
      tasks_core::close_file_logging();
      std::_Exit(code);
    }
  }
  if (ended) g_object_unref(program.application);
  // The exit hook has saved the cache and the bus name is free for the new copy.
  if (restart.requested()) {
    if (auto started = start_again(restart); !started.ok()) {
      tasks_core::log_error(kLog, "starting again failed: {}", tasks_core::core_error_message(started.error()));
    }
    if (!ended) {
      tasks_core::close_file_logging();
      std::_Exit(0);
    }
    return 0;
  }
  // The windows and their views go with the process.
  return code;
}

}  // namespace quorvel
