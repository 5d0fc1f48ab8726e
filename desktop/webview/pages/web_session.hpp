// The one web context both windows share: the app scheme, the page policy, and website data kept under the program's data folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "pages/app_scheme.hpp"
#include "pages/asset_table.hpp"
#include "pages/automation.hpp"

namespace quorvel {

struct WebSessionFolders {
  // Persistent website data (the pages' local storage): both windows share it, and it outlives the
  // process. Lies under the program's data folder.
  std::filesystem::path data;
  std::filesystem::path cache;
};

// Main thread only, after GTK has started. The asset table must outlive the session and its views.
class WebSession {
 public:
  // `base_policy` is the configuration's page policy; the hash of the pages' inline script joins it.
  WebSession(const WebSessionFolders& folders, const AssetTable& assets, std::string_view base_policy);
  ~WebSession();
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  WebKitWebContext* context() const { return context_; }
  // The policy every view's pages are held to, with the hash of the page set's inline script.
  const std::string& security_policy() const { return policy_; }

  // From now on the app scheme serves the snapshot that `source` writes (see app_scheme.hpp).
  void serve_snapshot(SnapshotSource source) { routes_->snapshot = std::move(source); }
  // The same for the snapshot without tasks (kListsPath).
  void serve_lists(SnapshotSource source) { routes_->lists = std::move(source); }
  // The same for the snapshot with only some tasks (kFirstPartPath).
  void serve_first_part(SnapshotPartSource source) { routes_->first_part = std::move(source); }

  // The first view made in the session while it lives, which later views share a web process with;
  // null before any.
  WebKitWebView* first_view() const { return first_view_; }
  // Keeps `view` as the first view when there is none.
  void note_view(WebKitWebView* view);

  // The test-only automation mode: a WebDriver may drive the view of the window with the label,
  // which is then made controlled by automation (so call this before that view is made).
  void allow_automation(std::string label, const AutomationInfo& info, AutomationView view);
  // Whether the view for the label is to be made controlled by automation.
  bool controlled_by_automation(std::string_view label) const { return automated_ && label == automation_label_; }

 private:
  // Declared first: the context, which calls into them, goes first.
  std::unique_ptr<AppSchemeRoutes> routes_;
  WebKitWebContext* context_ = nullptr;
  std::string policy_;
  bool automated_ = false;
  std::string automation_label_;
  // A weak pointer: cleared when the view goes.
  WebKitWebView* first_view_ = nullptr;
};

}  // namespace quorvel
