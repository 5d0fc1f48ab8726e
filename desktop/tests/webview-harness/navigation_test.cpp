// The navigation guard: each view stays on the program's pages; chosen link clicks go to the desktop's default handler; a page from elsewhere reaches no command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "scripted_http_server.hpp"
#include "web_harness.hpp"

namespace quorvel::test {
namespace {

using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

// Every navigation a view is asked to decide (its URI), seen before any handler runs.
class NavigationLog {
 public:
  NavigationLog() : view_class_(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW)) {
    hook_ = g_signal_add_emission_hook(signal(), 0, &NavigationLog::seen, this, nullptr);
  }
  ~NavigationLog() {
    g_signal_remove_emission_hook(signal(), hook_);
    g_type_class_unref(view_class_);
  }
  bool saw(const std::string& uri) const { return std::find(uris_.begin(), uris_.end(), uri) != uris_.end(); }

 private:
  static gboolean seen(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
    auto* log = static_cast<NavigationLog*>(data);
    if (static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&params[2])) == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      return TRUE;
    }
    auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&params[1]));
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    log->uris_.push_back(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return TRUE;
  }
  static guint signal() { return g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW); }

  gpointer view_class_;
  gulong hook_ = 0;
  std::vector<std::string> uris_;
};

class Navigation : public WebHarness {
 protected:
  // The view is still on its page: the same document, still drawn.
  void expect_stayed(WebKitWebView* view) {
    EXPECT_STREQ(webkit_web_view_get_uri(view), "quorvel://app/index.html");
    EXPECT_EQ(script_value(view, "return window.marker === 'kept' && location.href;"), "\"quorvel://app/index.html\"");
  }

  // A default handler for https and mailto links in the test's XDG folders: it appends each link it
  // is started with to a file.
  std::filesystem::path install_recording_handler() {
    const std::filesystem::path opened = folder_ / "opened.txt";
    const std::filesystem::path recorder = folder_ / "recorder.sh";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    ::chmod(recorder.c_str(), 0755);
    const std::filesystem::path applications = std::filesystem::path(g_get_user_data_dir()) / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "quorvel-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
        << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n";
    std::filesystem::create_directories(g_get_user_config_dir());
    std::ofstream(std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=quorvel-test-recorder.desktop\n"
           "x-scheme-handler/mailto=quorvel-test-recorder.desktop\n";
    return opened;
  }

  NavigationLog navigations_;
};

// Puts a link over the whole page, so that a click anywhere hits it.
std::string link_script(const std::string& href, const std::string& target = "") {
  return "document.querySelector('#cover')?.remove(); const a = document.createElement('a'); a.id = 'cover'; a.href "
         "= " +
         nlohmann::json(href).dump() + "; a.target = " + nlohmann::json(target).dump() +
         "; a.textContent = 'link'; a.style.cssText = 'position:fixed;inset:0;display:block'; document.body.append(a); "
         "return null;";
}

TEST_F(Navigation, LeavingForAnotherSiteIsRefusedAndTheServerSeesNothing) {
  ScriptedHttpServer server([](const ServedRequest&) {
    return ScriptedReply::answer(200, {{"Content-Type", "text/html"}}, "<p>elsewhere</p>");
  });
  WebKitWebView* view = open_view("main");
  script_value(view, "window.marker = 'kept';");
  const std::string url = server.url("/page");
  script_value(view, "location.href = '" + url + "'; return null;");
  ASSERT_TRUE(run_until([&] { return navigations_.saw(url); }));
  run_until([&] { return !webkit_web_view_is_loading(view); });
  expect_stayed(view);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(Navigation, ACtrlClickOnAWebLinkOpensInTheDefaultHandlerAndTheViewStays) {
  const std::filesystem::path opened = install_recording_handler();
  WebKitWebView* view = open_view("main");
  script_value(view, "window.marker = 'kept';");
  const auto [x, y] = show_at_origin(view);
  const std::vector<std::string> point{"mousemove", std::to_string(x + 40), std::to_string(y + 40)};
  auto with = [&](std::vector<std::string> rest) {
    std::vector<std::string> all = point;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };

  // A plain click on a web link is refused and opens nothing.
  script_value(view, link_script("https://example.org/plain"));
  ASSERT_TRUE(xdotool(with({"click", "1"})));
  ASSERT_TRUE(run_until([&] { return navigations_.saw("https://example.org/plain"); }));
  // With Ctrl held, and on a link to a new window, the default handler gets it.
  script_value(view, link_script("https://example.org/ctrl"));
  ASSERT_TRUE(xdotool(with({"keydown", "ctrl", "click", "1", "keyup", "ctrl"})));
  ASSERT_TRUE(run_until([&] { return tasks_core::read_file_text(opened).find("ctrl") != std::string::npos; }));
  script_value(view, link_script("mailto:someone@example.org?subject=Hi&attach=/etc/passwd", "_blank"));
  ASSERT_TRUE(xdotool(with({"click", "1"})));
  ASSERT_TRUE(run_until([&] { return tasks_core::read_file_text(opened).find("mailto") != std::string::npos; }));

  EXPECT_EQ(tasks_core::read_file_text(opened), "https://example.org/ctrl\nmailto:someone@example.org?subject=Hi\n");
  expect_stayed(view);
}

void offer_uri(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
  gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

// A window below the view's that offers one file to drag, with real pointer input on the display.
class FileSource {
 public:
  explicit FileSource(std::string uri) : uri_(std::move(uri)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 200, 200);
    gtk_window_move(GTK_WINDOW(window_), 0, 700);
    GtkWidget* handle = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window_), handle);
    GtkTargetEntry entry{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(handle, GDK_BUTTON1_MASK, &entry, 1, GDK_ACTION_COPY);
    g_signal_connect(handle, "drag-data-get", G_CALLBACK(offer_uri), uri_.data());
    g_signal_connect_after(handle, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer self) -> gboolean {
                             static_cast<FileSource*>(self)->drawn_ = true;
                             return FALSE;
                           }),
                           this);
    g_signal_connect(handle, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer self) {
                       static_cast<FileSource*>(self)->drag_ = context;
                     }),
                     this);
    g_signal_connect(handle, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer self) {
                       static_cast<FileSource*>(self)->drag_ = nullptr;
                     }),
                     this);
    gtk_widget_show_all(window_);
    EXPECT_TRUE(run_until([&] { return drawn_; }));
  }
  ~FileSource() { gtk_widget_destroy(window_); }

  // Drags the file from this window and releases it at (x, y). Each step waits for its effect: the
  // drag has begun; the view under the pointer has fetched the data and answered that it takes a
  // drop (no other move is in flight when the button goes up); the drag has ended.
  void drop_at(int x, int y) {
    ASSERT_TRUE(xdotool({"mousemove", "100", "800", "mousedown", "1", "mousemove", "120", "820"}));
    ASSERT_TRUE(run_until([&] {
      if (!drag_) xdotool({"mousemove_relative", "--", "2", "2"});
      return drag_ != nullptr;
    }));
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
    ASSERT_TRUE(run_until([&] { return gdk_drag_context_get_selected_action(drag_) != 0; }));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(run_until([&] { return drag_ == nullptr; }));
  }

 private:
  std::string uri_;
  GtkWidget* window_ = nullptr;
  bool drawn_ = false;
  GdkDragContext* drag_ = nullptr;
};

TEST_F(Navigation, AFileDroppedOntoAViewLeavesThePageWhereItIs) {
  const std::filesystem::path dropped = folder_ / "dropped.html";
  std::ofstream(dropped) << "<p>dropped</p>";
  gchar* uri = g_filename_to_uri(dropped.c_str(), nullptr, nullptr);
  const std::string file_uri = uri;
  g_free(uri);

  WebKitWebView* view = open_view("main");
  script_value(view, "window.marker = 'kept';");
  const auto [x, y] = show_at_origin(view);
  FileSource source(file_uri);
  // The engine now and then lets a synthetic drop pass without acting on it; the gesture is made
  // again until the view is asked to open the file, and the page must stay each time.
  for (int attempt = 0; attempt < 5 && !navigations_.saw(file_uri); ++attempt) {
    source.drop_at(x + 200, y + 150);
    run_until([&] { return !webkit_web_view_is_loading(view); });
    expect_stayed(view);
  }
  EXPECT_TRUE(navigations_.saw(file_uri)) << "no drop reached the view";
}

TEST_F(Navigation, APageFromElsewhereCannotCallTheProgram) {
  ScriptedHttpServer server([](const ServedRequest&) {
    return ScriptedReply::answer(200, {{"Content-Type", "text/html"}}, "<!doctype html><p>elsewhere</p>");
  });
  WebKitWebView* view = open_view("main");
  // Only the test can put such a page into a view: it takes the guard away first.
  const guint decide = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  while (const gulong handler = g_signal_handler_find(view, G_SIGNAL_MATCH_ID, decide, 0, nullptr, nullptr, nullptr)) {
    g_signal_handler_disconnect(view, handler);
  }
  const std::string url = server.url("/page");
  webkit_web_view_load_uri(view, url.c_str());
  ASSERT_TRUE(run_until([&] { return !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view) == url; }));
  ASSERT_EQ(script_value(view, "return document.body.textContent;"), "\"elsewhere\"");

  EXPECT_EQ(script_value(view, "return typeof window.__QUORVEL__;"), "\"undefined\"");
  EXPECT_EQ(script_value(view, R"(
      return await window.webkit.messageHandlers.quorvel.postMessage(['delete_list', '{"id":"l1"}'])
          .then(() => 'answered', (error) => error.message);)"),
            "\"This page may not call the program\"");
  EXPECT_TRUE(commands_.calls_of("delete_list").empty());
}

TEST_F(Navigation, AFrameInsideTheProgramsPageCannotCallTheProgram) {
  commands_.answer("get_status", {true, R"({"state":"idle"})"});
  WebKitWebView* view = open_view("main");
  // A child frame of the program's own page shares its origin and sees the same channel, but not
  // the key of the top frame's bridge: whatever it posts is refused, and nothing reaches a command.
  EXPECT_EQ(script_value(view, R"(
      const frame = document.createElement('iframe');
      frame.src = 'about:blank';
      await new Promise((done) => { frame.onload = done; document.body.appendChild(frame); });
      const child = frame.contentWindow;
      const channel = child.webkit.messageHandlers.quorvel;
      const outcome = (message) => channel.postMessage(message).then(() => 'answered', (error) => error.message);
      return [typeof child.__QUORVEL__,
              await outcome(['delete_list', '{"id":"l1"}']),
              await outcome(['delete_list', '{"id":"l1"}', '']),
              await outcome(['delete_list', '{"id":"l1"}', '00000000000000000000000000000000']),
              await outcome('get_snapshot')];)"),
            R"(["undefined","This page may not call the program","This page may not call the program",)"
            R"("This page may not call the program","This page may not call the program"])");
  EXPECT_TRUE(commands_.calls_of("delete_list").empty());
  // The top frame's own bridge still answers.
  EXPECT_EQ(script_value(view, "return await window.__QUORVEL__.invoke('get_status', {});"), R"({"state":"idle"})");
}

}  // namespace
}  // namespace quorvel::test
