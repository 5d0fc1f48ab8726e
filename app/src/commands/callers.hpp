// Which windows' pages may make a call: every call is open to the main window; the quick-add box gets only what its page uses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

enum class Callers : std::uint8_t { Main, MainAndQuickAdd };

// The labels of the windows of `callers`, the main window first.
std::span<const std::string_view> caller_windows(Callers callers);

// Whether the window labelled `window` is one of `callers`.
bool may_call(Callers callers, std::string_view window);

// The text a call from a window it is closed to is refused with: "{name} is not allowed in the
// window {label}".
std::string not_allowed_message(std::string_view name, std::string_view window);

}  // namespace quorvel
