#include "keybinder_shortcut.hpp"

#include <gtk/gtk.h>
#include <keybinder.h>

#include <utility>

#include "base/log.hpp"

namespace quorvel {

namespace {

GdkKeymap* default_keymap() { return gdk_keymap_get_for_display(gdk_display_get_default()); }

void ignore_keys_changed(GdkKeymap*, gpointer) {}

// keybinder answers every notice of a changed keymap by releasing all its grabs and taking them
// again. The X server sends that notice whenever another keyboard types (a second keyboard, the
// XTEST device of an input tool): its first key goes out as usual, and a key pressed between the
// release and the new grab reaches the focused window instead of us, so the shortcut's press is
// lost. keybinder's handler is the one it connects in keybinder_init; it is taken off, and the
// grabs are renewed by us only when the keys really moved.
void init_keybinder_without_its_regrab() {
  GdkKeymap* keymap = default_keymap();
  const gulong before = g_signal_connect(keymap, "keys-changed", G_CALLBACK(ignore_keys_changed), nullptr);
  keybinder_init();
  const gulong after = g_signal_connect(keymap, "keys-changed", G_CALLBACK(ignore_keys_changed), nullptr);
  // Handler ids grow with each connection: keybinder's lie between the two of ours.
  for (gulong id = before; id <= after; ++id) {
    if (g_signal_handler_is_connected(keymap, id)) g_signal_handler_disconnect(keymap, id);
  }
}

}  // namespace

std::vector<guint> KeybinderShortcut::placement(const std::string& keystring) {
  guint keyval = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(keystring.c_str(), &keyval, &modifiers);
  GdkKeymap* keymap = default_keymap();
  gdk_keymap_map_virtual_modifiers(keymap, &modifiers);
  std::vector<guint> keys{static_cast<guint>(modifiers)};
  GdkKeymapKey* entries = nullptr;
  gint count = 0;
  if (keyval != 0 && gdk_keymap_get_entries_for_keyval(keymap, keyval, &entries, &count)) {
    // keybinder grabs the key in the first group only.
    for (gint i = 0; i < count; ++i) {
      if (entries[i].group != 0) continue;
      keys.push_back(entries[i].keycode);
      keys.push_back(static_cast<guint>(entries[i].level));
    }
    g_free(entries);
  }
  return keys;
}

KeybinderShortcut::KeybinderShortcut(OnPress on_press) : on_press_(std::move(on_press)) {}

KeybinderShortcut::~KeybinderShortcut() {
  (void)unregister_all();
  GdkDisplay* display = gdk_display_get_default();
  if (keys_changed_handler_ != 0 && display)
    g_signal_handler_disconnect(gdk_keymap_get_for_display(display), keys_changed_handler_);
}

bool KeybinderShortcut::ready() {
  static const bool initialised = [] {
    init_keybinder_without_its_regrab();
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
  if (keys_changed_handler_ == 0) {
    keys_changed_handler_ = g_signal_connect_swapped(default_keymap(), "keys-changed",
                                                     G_CALLBACK(&KeybinderShortcut::on_keys_changed), this);
  }
  bound_.push_back(Bound{keystring, placement(keystring)});
  return {};
}

tasks_core::Status KeybinderShortcut::unregister_all() {
  if (bound_.empty()) return {};
  if (ready()) {
    for (const Bound& bound : bound_) keybinder_unbind_all(bound.keystring.c_str());
  }
  bound_.clear();
  return {};
}

void KeybinderShortcut::on_key(const char*, void* self) {
  auto* shortcut = static_cast<KeybinderShortcut*>(self);
  if (shortcut->on_press_) shortcut->on_press_(keybinder_get_current_event_time());
}

// A grab holds a key code and modifiers, whatever the keymap says: only a key that now sits
// elsewhere (another layout) is grabbed anew, where it is now.
void KeybinderShortcut::on_keys_changed(KeybinderShortcut* self) {
  for (Bound& bound : self->bound_) {
    std::vector<guint> now = placement(bound.keystring);
    if (now == bound.keys) continue;
    bound.keys = std::move(now);
    keybinder_unbind_all(bound.keystring.c_str());
    if (keybinder_bind(bound.keystring.c_str(), &KeybinderShortcut::on_key, self)) {
      tasks_core::log_info(tasks_core::log_target::app, "the keyboard changed: {} is grabbed where its key is now",
                           bound.keystring);
    } else {
      tasks_core::log_warn(tasks_core::log_target::app, "the keyboard changed: grabbing {} again failed",
                           bound.keystring);
    }
  }
}

}  // namespace quorvel
