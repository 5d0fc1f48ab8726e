/*
 * Watches each view's web-process-terminated signal and decides, through a CrashGuard per view,
 * whether to reload the page or give it up. PageRecovery owns each Watched entry through a
 * shared_ptr, while the signal handler and the idle callback hold only weak_ptrs, so they do
 * nothing once the entry is gone. Giving up is deferred to the main loop: the view is taken out of
 * its container and kept alive by an extra reference, and the hook's page is shown in its place.
 * restart_given_up undoes this, putting the view back, resetting the guard and reloading.
 */
#include "pages/page_recovery.hpp"

#include <chrono>
#include <utility>

#include "base/log.hpp"
#include "pages/crash_guard.hpp"
#include "webview_log.hpp"

namespace quorvel {

struct PageRecovery::Watched {
  PageRecovery* owner = nullptr;
  std::string label;
  WebKitWebView* view = nullptr;  // a weak pointer: cleared when the view goes
  CrashGuard guard;
  // While the page is given up: the window the view was taken out of, and the page shown there.
  GtkContainer* window = nullptr;
  GtkWidget* page = nullptr;
  bool given_up = false;

  // Drops the weak pointer so the view's finalization cannot write into a freed entry. It then
  // releases the reference taken when the page was given up, which keeps the detached view alive
  // until now.
  ~Watched() {
    if (view) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    if (given_up && view) g_object_unref(view);
  }
};

namespace {

using Watched = PageRecovery::Watched;

// In place of the view: the shell's page, in the same window; the view is held meanwhile. Run from
// the main loop, not from inside the view's own signal; logged there (the page is in place as
// the main loop next runs).
void show_given_up(const std::shared_ptr<Watched>& watched, const char* how) {
  // Holds a weak_ptr so that an idle source running after the entry is gone does nothing. The
  // destroy notify frees the Pending whether or not the source ran.
  struct Pending {
    std::weak_ptr<Watched> watched;
    const char* how;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        const auto* pending = static_cast<Pending*>(data);
        std::shared_ptr<Watched> watched = pending->watched.lock();
        // Covers a view destroyed while the idle source was queued, and a second give-up queued
        // before the first one ran.
        if (!watched || !watched->view || watched->given_up) return G_SOURCE_REMOVE;
        tasks_core::log_error(
            kWebviewLog, "the web process of the {} window {} again, {} times within two minutes: its page is given up",
            watched->label, pending->how, CrashGuard::kReloads + 1);
        GtkWidget* view = GTK_WIDGET(watched->view);
        GtkWidget* parent = gtk_widget_get_parent(view);
        // With no container to swap into, the view is left in place and is not marked as given up.
        if (!parent || !GTK_IS_CONTAINER(parent)) return G_SOURCE_REMOVE;
        watched->given_up = true;
        watched->window = GTK_CONTAINER(parent);
        // gtk_container_remove drops the container's reference, which may be the last one. This
        // reference keeps the view alive until restart_given_up or ~Watched releases it.
        g_object_ref(view);
        gtk_container_remove(watched->window, view);
        watched->page = watched->owner->hooks().given_up_page(watched->label);
        gtk_widget_show_all(watched->page);
        gtk_container_add(watched->window, watched->page);
        return G_SOURCE_REMOVE;
      },
      new Pending{watched, how}, +[](gpointer data) { delete static_cast<Pending*>(data); });
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // An end the program asked for through the API is not a crash: it is not counted and nothing is
  // reloaded.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // The data is the heap weak_ptr made in watch; it is empty once PageRecovery has dropped the
  // entry.
  std::shared_ptr<Watched> watched = static_cast<std::weak_ptr<Watched>*>(data)->lock();
  if (!watched) return;
  const char* how = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went past its memory limit" : "crashed";
  if (const auto& lost = watched->owner->hooks().page_lost) lost(watched->label);
  // CrashGuard decides from the time of this crash: Reload while the allowance lasts, otherwise
  // the page is given up.
  if (watched->guard.on_crash(CrashGuard::Clock::now()) == CrashGuard::Next::Reload) {
    tasks_core::log_warn(kWebviewLog, "the web process of the {} window {}: loading its page again", watched->label,
                         how);
    webkit_web_view_reload(view);
    return;
  }
  show_given_up(watched, how);
}

}  // namespace

PageRecovery::PageRecovery(Hooks hooks) : hooks_(std::move(hooks)) {}

PageRecovery::~PageRecovery() = default;

void PageRecovery::watch(WebKitWebView* view, const std::string& label) {
  auto watched = std::make_shared<Watched>();
  watched->owner = this;
  watched->label = label;
  watched->view = view;
  // GLib clears watched->view when the view is finalized, so later code checks it for null instead
  // of touching a freed view.
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&watched->view));
  watched_.push_back(watched);
  // The signal owns a heap weak_ptr, which the closure's destroy notify deletes when the handler
  // is disconnected or the view is finalized.
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(on_terminated), new std::weak_ptr<Watched>(watched),
      [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Watched>*>(data); }, GConnectFlags(0));
}

bool PageRecovery::any_given_up() const {
  for (const auto& watched : watched_) {
    if (watched->given_up) return true;
  }
  return false;
}

void PageRecovery::restart_given_up() {
  for (const auto& watched : watched_) {
    if (!watched->given_up) continue;
    watched->given_up = false;
    // A fresh CrashGuard gives back the full allowance of reloads.
    watched->guard = CrashGuard();
    if (watched->page) gtk_container_remove(watched->window, watched->page);
    watched->page = nullptr;
    // If the view was destroyed while given up, only the shell's page is removed; there is nothing
    // to put back.
    if (!watched->view) continue;
    GtkWidget* view = GTK_WIDGET(watched->view);
    gtk_container_add(watched->window, view);
    watched->window = nullptr;
    // The container now holds its own reference, so the one taken at give-up is released.
    g_object_unref(view);
    tasks_core::log_info(kWebviewLog, "the page of the {} window is started again", watched->label);
    webkit_web_view_reload(watched->view);
  }
}

}  // namespace quorvel
