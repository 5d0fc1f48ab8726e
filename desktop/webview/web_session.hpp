// The one web context both windows share: the app scheme, the page policy, and website data kept under the program's data folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "asset_table.hpp"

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

 private:
  WebKitWebContext* context_ = nullptr;
  std::string policy_;
};

}  // namespace quorvel
