// Keyboard shortcut texts such as "Super+Alt+N": modifiers and a key joined by "+".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quorvel {

enum class Modifier : std::uint8_t { Ctrl = 1, Alt = 2, Shift = 4, Super = 8 };

struct Accelerator {
  std::uint8_t modifiers = 0;  // Modifier bits
  // "A" to "Z", "0" to "9", "F1" to "F24" or "Space".
  std::string key;
  // The text it was read from, trimmed (the shell shows it as the user wrote it).
  std::string text;

  bool has(Modifier modifier) const { return (modifiers & static_cast<std::uint8_t>(modifier)) != 0; }
  bool operator==(const Accelerator&) const = default;
};

// Reads a shortcut text: modifiers "Ctrl", "Alt", "Shift" and "Super" in any order, each at most
// once, then one key: a letter A to Z, a digit, F1 to F24 or "Space", all joined by "+" without
// blanks. Names are matched without regard to ASCII case. White space around the whole text is
// ignored. Anything else is refused with CoreError::Invalid naming what is wrong.
tasks_core::Result<Accelerator> parse_accelerator(std::string_view text);

// The accelerator in GTK's syntax, as X11 key-grabbing libraries read it: the modifiers as
// "<Control>", "<Alt>", "<Shift>" and "<Super>" in this order, then the key's name: a letter in lower
// case, a digit, "F1" to "F24" or "space". Ctrl+Alt+Shift+Super+K gives
// "<Control><Alt><Shift><Super>k".
std::string gtk_accelerator(const Accelerator& accelerator);

// The accelerator as the freedesktop shortcuts specification writes a trigger (the desktop
// portal's global shortcuts read it): the modifiers "CTRL", "ALT", "SHIFT" and "LOGO" in this order,
// then the key's keysym name, all joined by "+". Super+Alt+N gives "ALT+LOGO+n".
std::string portal_trigger(const Accelerator& accelerator);

}  // namespace quorvel
