/*
 * Parses shortcut texts such as "Super+Alt+N" into a set of modifier bits and a canonical key, and
 * writes them back out in GTK accelerator syntax and in freedesktop trigger syntax.
 * parse_accelerator splits the text on "+", treats every part but the last as a modifier and
 * checks the last part with key_name. Both writers share keysym_name and emit the modifiers in a
 * fixed order, whatever order the input used.
 */
#include "shell/quick_add/accelerator.hpp"

#include <array>
#include <utility>
#include <vector>

#include "text/text.hpp"

namespace quorvel {

namespace {

using tasks_core::CoreError;

constexpr std::array<std::pair<std::string_view, Modifier>, 4> kModifiers{{
    {"Ctrl", Modifier::Ctrl},
    {"Alt", Modifier::Alt},
    {"Shift", Modifier::Shift},
    {"Super", Modifier::Super},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The key's canonical name, or an empty text when it is not one of the keys we know.
std::string key_name(std::string_view part) {
  // A single character is upper-cased, so "n" and "N" both give "N"; punctuation is refused, and a
  // lone "F" is taken as a letter here.
  if (part.size() == 1) {
    const char c = tasks_core::ascii_upper(part[0]);
    if ((c >= 'A' && c <= 'Z') || is_digit(c)) return std::string(1, c);
    return {};
  }
  if (tasks_core::ascii_iequals(part, "Space")) return "Space";
  // This branch takes "F" plus one or two digits; "F25" and "F0" fail the range test below, and
  // "Fx" fails the digit test.
  if ((part[0] == 'F' || part[0] == 'f') && part.size() <= 3) {
    int number = 0;
    for (char c : part.substr(1)) {
      if (!is_digit(c)) return {};
      number = number * 10 + (c - '0');
    }
    // The part[1] test refuses a leading zero, so "F05" does not pass as F5.
    if (part[1] != '0' && number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  return {};
}

}  // namespace

tasks_core::Result<Accelerator> parse_accelerator(std::string_view text) {
  const std::string_view trimmed = tasks_core::trim(text);
  if (trimmed.empty()) return CoreError::invalid("the shortcut is empty");

  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    // Every "+" splits, so "Ctrl+" yields an empty last part and "Ctrl++A" an empty middle part,
    // both refused below; "+" itself can never be the key.
    const std::size_t plus = trimmed.find('+', start);
    parts.push_back(trimmed.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }

  Accelerator accelerator;
  accelerator.text = std::string(trimmed);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part.empty()) return CoreError::invalid("the shortcut has an empty part");
    bool known = false;
    for (const auto& [name, modifier] : kModifiers) {
      if (!tasks_core::ascii_iequals(part, name)) continue;
      // Matching ignores ASCII case, so "ctrl+CTRL+A" counts as a repeated modifier.
      if (accelerator.has(modifier)) return CoreError::invalid("the modifier " + std::string(name) + " is given twice");
      accelerator.modifiers |= static_cast<std::uint8_t>(modifier);
      known = true;
    }
    if (!known) return CoreError::invalid("unknown modifier \"" + std::string(part) + "\"");
  }
  const std::string_view last = parts.back();
  if (last.empty()) return CoreError::invalid("the shortcut has no key");
  accelerator.key = key_name(last);
  if (accelerator.key.empty()) return CoreError::invalid("unknown key \"" + std::string(last) + "\"");
  return accelerator;
}

namespace {

// The key's keysym name: a letter in lower case, a digit, "F1" to "F24" or "space".
std::string keysym_name(const Accelerator& accelerator) {
  if (accelerator.key == "Space") return "space";
  // Digits pass through ascii_lower unchanged, and F keys keep their upper-case form, as in "F5".
  if (accelerator.key.size() == 1) return std::string(1, tasks_core::ascii_lower(accelerator.key[0]));
  return accelerator.key;
}

}  // namespace

std::string gtk_accelerator(const Accelerator& accelerator) {
  static constexpr std::array<std::pair<Modifier, std::string_view>, 4> kNames{{
      {Modifier::Ctrl, "<Control>"},
      {Modifier::Alt, "<Alt>"},
      {Modifier::Shift, "<Shift>"},
      {Modifier::Super, "<Super>"},
  }};
  std::string out;
  // The table order decides, not the input order: "Shift+Ctrl+A" gives "<Control><Shift>a".
  for (const auto& [modifier, name] : kNames) {
    if (accelerator.has(modifier)) out += name;
  }
  return out + keysym_name(accelerator);
}

std::string portal_trigger(const Accelerator& accelerator) {
  static constexpr std::array<std::pair<Modifier, std::string_view>, 4> kNames{{
      {Modifier::Ctrl, "CTRL"},
      {Modifier::Alt, "ALT"},
      {Modifier::Shift, "SHIFT"},
      {Modifier::Super, "LOGO"},
  }};
  std::string out;
  // For example, Ctrl+Shift+F5 gives "CTRL+SHIFT+F5"; with no modifiers only the key name remains,
  // such as "space" for Space.
  for (const auto& [modifier, name] : kNames) {
    if (accelerator.has(modifier)) out += std::string(name) + "+";
  }
  return out + keysym_name(accelerator);
}

}  // namespace quorvel
