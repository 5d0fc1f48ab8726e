// The embedded pages in real web views: loading, module scripts, MIME types, the page policy.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pages/asset_table.hpp"
#include "scripted_http_server.hpp"
#include "web_harness.hpp"

namespace quorvel::test {
namespace {

using Pages = WebHarness;

TEST_F(Pages, BothWindowsLoadIndexAndRunTheirModules) {
  // Both labels must land on the same index page; the bridge's label is compared as the JSON text
  // script_value returns, so "main" is expected as "\"main\"".
  for (const std::string label : {"main", "quick-add"}) {
    WebKitWebView* view = open_view(label);
    EXPECT_EQ(script_value(view, "return location.href;"), "\"quorvel://app/index.html\"");
    EXPECT_EQ(script_value(view, "return window.__QUORVEL__.label;"), nlohmann::json(label).dump());
    EXPECT_EQ(script_value(view, "return document.contentType;"), "\"text/html\"");
  }
}

// What the view learns of one top-level load: the response's type and length, or the failure.
struct Load {
  // answered is set by the response decision; failed only when load-failed comes before any
  // response, so a load ended by ignoring its own response still counts as answered.
  bool answered = false;
  bool failed = false;
  std::string mime_type;
  // Stays -1 when no response was seen.
  gint64 length = -1;
};

// Loads `uri` in the view and records the response without showing it (a script or a font is not a
// page); the policy keeps the page's own fetches from reading the program's files.
Load load_response(WebKitWebView* view, const std::string& uri) {
  Load load;
  const gulong policy =
      g_signal_connect(view, "decide-policy",
                       G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) -> gboolean {
                         // Navigation decisions return FALSE and so fall through to the view's
                         // other handlers, such as the program's guard; only response decisions
                         // are recorded.
                         if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                         auto* out = static_cast<Load*>(data);
                         WebKitURIResponse* response =
                             webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
                         out->mime_type = webkit_uri_response_get_mime_type(response);
                         out->length = static_cast<gint64>(webkit_uri_response_get_content_length(response));
                         out->answered = true;
                         // Ignoring the response keeps a script or font from being shown as a
                         // page, and returning TRUE keeps other handlers from deciding it.
                         webkit_policy_decision_ignore(decision);
                         return TRUE;
                       }),
                       &load);
  const gulong failed = g_signal_connect(
      view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) -> gboolean {
        auto* out = static_cast<Load*>(data);
        if (!out->answered) out->failed = true;
        return TRUE;
      }),
      &load);
  webkit_web_view_load_uri(view, uri.c_str());
  // Waits for either outcome; if neither comes, the failure names the URI.
  EXPECT_TRUE(run_until([&] { return load.answered || load.failed; })) << uri;
  // Lets the load settle so the next call's load does not overlap with this one.
  run_until([&] { return !webkit_web_view_is_loading(view); });
  // Both handlers point at the local load, so they must be disconnected before it goes out of
  // scope.
  g_signal_handler_disconnect(view, policy);
  g_signal_handler_disconnect(view, failed);
  return load;
}

TEST_F(Pages, EveryAssetComesWithItsTypeAndAnUnknownPathFails) {
  WebKitWebView* view = open_view("main");
  // Each asset in the embedded table must be answered with the table's MIME type and its exact
  // byte size.
  for (const EmbeddedAsset& asset : embedded_asset_table().assets) {
    const Load load = load_response(view, "quorvel://app" + std::string(asset.path));
    EXPECT_TRUE(load.answered) << asset.path;
    EXPECT_EQ(load.mime_type, asset.mime_type) << asset.path;
    EXPECT_EQ(load.length, static_cast<gint64>(asset.size)) << asset.path;
  }
  // The bare root is served as the index page.
  EXPECT_EQ(load_response(view, "quorvel://app/").mime_type, "text/html");
  // A missing file, a directory path and a wrong-case name must all fail, so paths are matched
  // exactly.
  for (const std::string uri : {"quorvel://app/missing.js", "quorvel://app/assets/", "quorvel://app/INDEX.HTML"}) {
    EXPECT_TRUE(load_response(view, uri).failed) << uri;
  }
}

TEST_F(Pages, TheThemeScriptRunsUnderThePolicy) {
  WebKitWebView* view = open_view("main");
  // The theme is read from localStorage at load: off on the first load, on after the stored value
  // and a reload.
  EXPECT_EQ(script_value(view, "return document.documentElement.classList.contains('dark');"), "false");
  script_value(view, "localStorage.setItem('quorvel-theme', 'dark');");
  webkit_web_view_reload(view);
  // The reload must finish before the class is read, or the old document could answer.
  ASSERT_TRUE(wait_for_page(view));
  EXPECT_EQ(script_value(view, "return document.documentElement.classList.contains('dark');"), "true");
  // A script the policy does not name does not run.
  EXPECT_EQ(script_value(view, R"(
      const s = document.createElement('script');
      s.textContent = 'window.sneaked = true;';
      document.head.append(s);
      return window.sneaked === true;)"),
            "false");
}

TEST_F(Pages, FetchingFromTheNetworkIsRefusedAndDataImagesLoad) {
  tasks_core::test::ScriptedHttpServer server(
      [](const tasks_core::test::ServedRequest&) { return tasks_core::test::ScriptedReply::answer(200, {}, "hello"); });
  WebKitWebView* view = open_view("main");
  const std::string url = server.url("/");
  // The fetch must be rejected inside the view and the server must see no request at all.
  EXPECT_EQ(script_value(view, "return await fetch('" + url + "').then(() => 'fetched', () => 'refused');"),
            "\"refused\"");
  EXPECT_EQ(server.request_count(), 0u);
  // The promise resolves to the image's naturalWidth, or 0 on error, so "1" means the data image
  // loaded.
  EXPECT_EQ(script_value(view, R"(
      const image = new Image();
      const loaded = new Promise((resolve) => { image.onload = () => resolve(image.naturalWidth); image.onerror = () => resolve(0); });
      image.src = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
      return await loaded;)"),
            "1");
}

}  // namespace
}  // namespace quorvel::test
