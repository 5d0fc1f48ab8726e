// The global shortcut over keybinder (X11 key grabs on the root window): our accelerator texts translated to its syntax, and the bound keys kept by us.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glib.h>

#include "shell/shell_port.hpp"

namespace quorvel {

// Main thread only, once GTK has started. Offered only on an X11 display; in a Wayland session the
// program uses the desktop portal instead (a grab through XWayland reaches no other program).
class KeybinderShortcut final : public ShortcutService {
 public:
  // Called on the main thread with the X time of each press of a bound key (key releases are not
  // reported).
  using OnPress = std::function<void(guint32 time)>;

  explicit KeybinderShortcut(OnPress on_press);
  ~KeybinderShortcut() override;

  bool offered() override;
  // Grabs the combination; fails when the X server refuses the grab (another client holds it) or
  // the key is unknown there.
  tasks_core::Status register_shortcut(const Accelerator& accelerator) override;
  tasks_core::Status unregister_all() override;

 private:
  // A bound key text, with where its key sat on the keyboard when it was grabbed.
  struct Bound {
    std::string keystring;
    std::vector<guint> keys;
  };

  static void on_key(const char* keystring, void* self);
  static void on_keys_changed(KeybinderShortcut* self);
  // The real modifiers and the key codes (with their levels) of a key text in the keymap of now.
  static std::vector<guint> placement(const std::string& keystring);
  bool ready();

  OnPress on_press_;
  // keybinder releases a binding by its key text: the texts bound now.
  std::vector<Bound> bound_;
  gulong keys_changed_handler_ = 0;
};

}  // namespace quorvel
