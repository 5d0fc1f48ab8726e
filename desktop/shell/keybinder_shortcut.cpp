#include "keybinder_shortcut.hpp"

#include <keybinder.h>

#include <utility>

namespace quorvel {

KeybinderShortcut::KeybinderShortcut(OnPress on_press) : on_press_(std::move(on_press)) {}

KeybinderShortcut::~KeybinderShortcut() { (void)unregister_all(); }

bool KeybinderShortcut::ready() {
  static const bool initialised = [] {
    keybinder_init();
    return true;
  }();
  (void)initialised;
  return keybinder_supported();
}

bool KeybinderShortcut::offered() { return ready(); }

tasks_core::Status KeybinderShortcut::register_shortcut(const Accelerator& accelerator) {
  if (!ready()) return tasks_core::CoreError::internal("global shortcuts need an X11 session");
  const std::string keystring = gtk_accelerator(accelerator);
  if (!keybinder_bind(keystring.c_str(), &KeybinderShortcut::on_key, this)) {
    return tasks_core::CoreError::internal("the X server refused to grab " + keystring);
  }
  bound_.push_back(keystring);
  return {};
}

tasks_core::Status KeybinderShortcut::unregister_all() {
  if (bound_.empty()) return {};
  if (ready()) {
    for (const std::string& keystring : bound_) keybinder_unbind_all(keystring.c_str());
  }
  bound_.clear();
  return {};
}

void KeybinderShortcut::on_key(const char*, void* self) {
  auto* shortcut = static_cast<KeybinderShortcut*>(self);
  if (shortcut->on_press_) shortcut->on_press_(keybinder_get_current_event_time());
}

}  // namespace quorvel
