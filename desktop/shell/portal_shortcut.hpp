// The global shortcut over the desktop portal's GlobalShortcuts interface (org.freedesktop.portal.GlobalShortcuts), for Wayland sessions where no program may grab keys.
//
// Registering opens a portal session and asks it to bind one shortcut, "quick-add", with our
// accelerator as the preferred trigger. The desktop answers later (GNOME first asks the user; KDE
// lets the user change the keys in its settings), so register_shortcut succeeds once the request
// is on its way and a refusal arrives through OnRefused. Presses arrive as the portal's Activated
// signal for our session.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include <gio/gio.h>

#include "shell/shell_port.hpp"

namespace quorvel {

// Main thread only.
class PortalShortcut final : public ShortcutService {
 public:
  using OnPress = std::function<void()>;
  // The desktop did not bind the shortcut asked for last; the reason is for the log.
  using OnRefused = std::function<void(const std::string& reason)>;

  PortalShortcut(OnPress on_press, OnRefused on_refused);
  ~PortalShortcut() override;
  PortalShortcut(const PortalShortcut&) = delete;
  PortalShortcut& operator=(const PortalShortcut&) = delete;

  // The session bus has a desktop portal whose GlobalShortcuts interface answers (a short
  // blocking question, which may start the portal).
  bool offered() override;
  tasks_core::Status register_shortcut(const Accelerator& accelerator) override;
  // Closes the portal session, which releases its shortcut; a request still on its way is dropped.
  tasks_core::Status unregister_all() override;

  struct Step;

 private:
  using Answer = void (PortalShortcut::*)(std::uint64_t round, guint32 response, GVariant* results);

  // Calls `method` of the portal with a request token and hands the Response of its request to
  // `answer`, unless a later registration or unregister_all came meanwhile.
  void request(const char* method, GVariant* (*arguments)(PortalShortcut&, const std::string& token), Answer answer);
  void session_created(std::uint64_t round, guint32 response, GVariant* results);
  void shortcuts_bound(std::uint64_t round, guint32 response, GVariant* results);
  void refuse(std::uint64_t round, const std::string& reason);
  void close_session(const std::string& handle);
  // Ends the wait for a request's Response.
  void stop_waiting(guint subscription);

  OnPress on_press_;
  OnRefused on_refused_;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  guint activated_ = 0;
  std::set<guint> waiting_;
  std::uint64_t tokens_ = 0;
  // Each registration and each release starts a new round; answers of older rounds are dropped.
  std::uint64_t round_ = 0;
  std::string trigger_;
  std::string session_;  // the open portal session's object path; empty when there is none
};

}  // namespace quorvel
