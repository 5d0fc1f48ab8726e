// The icon of the program's windows, read from the PNG image carried in the program.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.hpp"

namespace quorvel {

// Reads the PNG bytes (gdk-pixbuf) and makes the image every window's default icon. On failure it
// logs the warning "failed to load the default window icon from the application icon resource: "
// with the error, sets nothing and answers the error; start-up goes on.
tasks_core::Status set_default_window_icon(std::span<const std::uint8_t> png);

}  // namespace quorvel
