// The order in which the program's views start loading their pages: one first page at a time.
//
// The views share one web process (each view after the first is related to it). When a view starts
// its first page while another view's first page is still on its way, WebKit may end that shared
// process while it is being settled, and the views are not told: neither page ever loads. So a
// view's first page waits until the one loading before it has finished (or failed, or lost its web
// process).
#pragma once

#include <deque>

#include <webkit2/webkit2.h>

namespace quorvel {

class PageStarts {
 public:
  PageStarts() = default;
  ~PageStarts();
  PageStarts(const PageStarts&) = delete;
  PageStarts& operator=(const PageStarts&) = delete;

  // Starts loading the program's page in `view` now when no first page is loading, else once those
  // asked for before it have finished. A view asked for twice loads once. Main thread only.
  void start(WebKitWebView* view);

 private:
  void finished(WebKitWebView* view);
  void start_next();
  void forget(WebKitWebView* view);

  WebKitWebView* loading_ = nullptr;
  std::deque<WebKitWebView*> waiting_;
};

}  // namespace quorvel
