/*
 * Queues views so that only one loads its first page at a time. start marks each view with object
 * data so a repeat call is ignored, then appends it to the queue. start_next makes the front view
 * loading_ and connects its load-changed and web-process-terminated handlers, all with this as
 * data. finished disconnects every such handler and moves on. A destroy handler routes a vanishing
 * view to forget.
 */
#include "pages/page_starts.hpp"

#include <algorithm>

#include "pages/webview_factory.hpp"

namespace quorvel {
namespace {

// The mark stays on the view, so a later start call returns early even after its page has finished
// loading.
constexpr const char* kAskedKey = "quorvel-page-start-asked";

}  // namespace

PageStarts::~PageStarts() {
  // Disconnects the views still loading or queued, so that none calls back into a destroyed
  // PageStarts.
  if (loading_) g_signal_handlers_disconnect_by_data(loading_, this);
  for (WebKitWebView* view : waiting_) g_signal_handlers_disconnect_by_data(view, this);
}

void PageStarts::start(WebKitWebView* view) {
  if (g_object_get_data(G_OBJECT(view), kAskedKey)) return;
  g_object_set_data(G_OBJECT(view), kAskedKey, GINT_TO_POINTER(1));
  // A view destroyed while it waits or loads is passed over.
  g_signal_connect_swapped(view, "destroy",
                           G_CALLBACK(+[](PageStarts* starts, WebKitWebView* gone) { starts->forget(gone); }), this);
  waiting_.push_back(view);
  if (!loading_) start_next();
}

void PageStarts::start_next() {
  if (waiting_.empty()) return;
  loading_ = waiting_.front();
  waiting_.pop_front();
  // "load-failed" is followed by the end of the load as well.
  g_signal_connect_swapped(loading_, "load-changed",
                           G_CALLBACK(+[](PageStarts* starts, WebKitLoadEvent event, WebKitWebView* view) {
                             if (event == WEBKIT_LOAD_FINISHED) starts->finished(view);
                           }),
                           this);
  g_signal_connect_swapped(loading_, "web-process-terminated",
                           G_CALLBACK(+[](PageStarts* starts, WebKitWebProcessTerminationReason, WebKitWebView* view) {
                             starts->finished(view);
                           }),
                           this);
  load_program_page(loading_);
}

void PageStarts::finished(WebKitWebView* view) {
  if (view != loading_) return;
  // Disconnecting by data removes this view's destroy handler too, so a finished view no longer
  // calls back at all.
  g_signal_handlers_disconnect_by_data(view, this);
  loading_ = nullptr;
  // The next view starts from inside the previous view's load signal.
  start_next();
}

void PageStarts::forget(WebKitWebView* view) {
  if (view == loading_) {
    // A loading view that is destroyed counts as finished, so the queue moves on.
    finished(view);
    return;
  }
  // A queued view is only dropped from the queue.
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), view), waiting_.end());
  g_signal_handlers_disconnect_by_data(view, this);
}

}  // namespace quorvel
