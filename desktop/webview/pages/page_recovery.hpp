// Brings a window's page back when its web process ends on its own (a crash, the memory limit): the page is loaded again, and after repeated crashes in a short time the window shows a page of the shell's own instead, until a restart brings the web page back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace quorvel {

// Main thread only; lives as long as the views it watches. Everything the program holds (the
// store, the changes waiting to be sent, the settings, the pages' drafts) lives outside the page
// and stays; the reloaded page asks for it afresh. Each end is logged.
class PageRecovery {
 public:
  struct Hooks {
    // Runs on each such end, before the page is loaded again or given up, with the window's label.
    std::function<void(const std::string& label)> page_lost;
    // Builds what the window with the label shows in place of a page given up (a floating widget).
    std::function<GtkWidget*(const std::string& label)> given_up_page;
  };

  explicit PageRecovery(Hooks hooks);
  ~PageRecovery();
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

  // Watches the view of the window with `label`.
  void watch(WebKitWebView* view, const std::string& label);

  // Whether a window shows its given-up page.
  bool any_given_up() const;

  // Puts each view given up back into its window, with the full allowance of reloads again, and
  // loads its page. Nothing when none is given up.
  void restart_given_up();

  const Hooks& hooks() const { return hooks_; }

  struct Watched;

 private:
  Hooks hooks_;
  std::vector<std::shared_ptr<Watched>> watched_;
};

}  // namespace quorvel
