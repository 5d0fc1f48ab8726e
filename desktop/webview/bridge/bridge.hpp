// The command bridge between the program and its pages: takes each view's calls, checks them, hands the program's commands on, and delivers events by window label.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "bridge/bridge_call.hpp"
#include "bridge/pending_calls.hpp"
#include "update/restart.hpp"
#include "update/updater.hpp"

namespace quorvel {

struct BridgeOptions {
  std::string version;      // answered to the pages' version query
  CommandHandler commands;  // runs on the main thread, as the call arrives
  PostToMain post;          // reaches the main thread from any thread
  // Told, on the main thread, the theme a window's page now shows (true for dark).
  std::function<void(const std::string& window, bool dark)> theme = {};
  // What the updater's and the restart's rows reach through the bridge; without them those calls
  // fail with "Updates are not available". Both must outlive the bridge.
  Updater* updater = nullptr;
  RestartPlan* restart = nullptr;
};

// Lives on the main thread. A call is taken only from a view whose current page is one of the
// program's own (the app scheme), and only when it carries the view's key, which the bridge script
// of the page's top frame alone holds: the message channel answers whatever page a view shows and
// every frame in it, so neither a page from elsewhere nor a frame inside the page (an about:blank
// child) must ever reach a command. Then the capability decides: a row of the command table the
// window may call goes to the handler with the calling window's label and this bridge (a
// BridgeHost: the version, event subscriptions, the pages' drafts and their theme, for the bridge
// rows), anything else is refused with a text. The drafts (PageDrafts) stay with the window's label
// while its page is loaded again.
class Bridge {
 public:
  explicit Bridge(BridgeOptions options);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Takes the calls of the view, whose user content manager registered the bridge's channel, under
  // the window label. A second view under the same label replaces the first. The view's
  // subscriptions end whenever it shows a new page, and with the view; answers still on their way
  // to a view that has gone are dropped. Answers the view's key: a fresh random text that its
  // bridge script sends with each call (see bridge_script); a call without it is refused.
  std::string attach(WebKitWebView* view, WebKitUserContentManager* manager, const std::string& label);

  // The key of the view under the label (empty when there is none): for tests that post on the
  // channel itself.
  std::string key_of(const std::string& label) const;

  // Sends the event with its payload (JSON text) to each window that holds a subscription to it,
  // once: the window labelled `target`, or every window when there is none. The payload reaches
  // the page as a function argument, never as script text. Events emitted while an earlier one's
  // delivery still waits for the main thread go with it, in one call into each page (see
  // EventOrder). May be called from any thread.
  void emit(std::string event, std::string payload_json, std::optional<std::string> target = std::nullopt);

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace quorvel
