/*
 * Builds the shared web context. The constructor makes the data and cache folders private, roots a
 * website data manager in them, creates the context from that manager, sets its cache model and
 * registers the app scheme with heap-held routes. The serve_* setters fill those routes in later.
 * note_view keeps the first view through a weak pointer.
 */
#include "pages/web_session.hpp"

#include <utility>

#include "pages/app_scheme.hpp"
#include "platform/files.hpp"
#include "security_policy.hpp"

namespace quorvel {

// The routes live on the heap, so their address, given to register_app_scheme, stays fixed for the
// session's life.
WebSession::WebSession(const WebSessionFolders& folders, const AssetTable& assets, std::string_view base_policy)
    : routes_(std::make_unique<AppSchemeRoutes>(AppSchemeRoutes{&assets, {}, {}, {}})),
      policy_(quorvel::security_policy(base_policy, assets.inline_script_hash)) {
  // Made private before the engine puts anything there (its storage holds what the pages keep).
  for (const std::filesystem::path& folder : {folders.data, folders.cache}) {
    (void)tasks_core::platform::create_private_folders(folder);
  }
  // The strings outlive the call that reads their c_str().
  const std::string data = folders.data.string();
  const std::string cache = folders.cache.string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds the manager from here on, so the creator's reference is dropped.
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_app_scheme(context_, *routes_);
}

void WebSession::allow_automation(std::string label, const AutomationInfo& info, AutomationView view) {
  quorvel::allow_automation(context_, info, std::move(view));
  automated_ = true;
  automation_label_ = std::move(label);
}

void WebSession::note_view(WebKitWebView* view) {
  // Only the first call keeps a view; later ones change nothing.
  if (first_view_) return;
  first_view_ = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&first_view_));
}

WebSession::~WebSession() {
  // The weak pointer is removed before the session goes, so a later finalization of the view
  // cannot write into freed memory.
  if (first_view_) g_object_remove_weak_pointer(G_OBJECT(first_view_), reinterpret_cast<gpointer*>(&first_view_));
  g_object_unref(context_);
}

}  // namespace quorvel
