// The window-state memory's records: what is kept of each window, its file, and where a remembered window may be placed again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell_port.hpp"

namespace quorvel {

// The file in the data folder.
inline constexpr std::string_view kWindowStateFileName = ".window-state.json";
// The file holds a few numbers for each of two windows, a few hundred bytes; a larger file is not
// the program's and is read as no remembered state.
inline constexpr std::size_t kWindowStateMaxBytes = 64 * 1024;

// What is remembered of one window; never whether it is visible. Sizes and positions are in
// logical pixels; the size is that of the window when neither maximized nor full screen.
struct WindowGeometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::optional<ScreenPoint> position;  // none where the desktop does not tell (Wayland)
  bool maximized = false;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowGeometry&) const = default;
};

// By window label.
using WindowStates = std::map<std::string, WindowGeometry, std::less<>>;

// The records of the file's text: one object per label with "width", "height" (positive), "x" and
// "y" (together or not at all), "maximized", "decorated" and "fullscreen". A text that is not such
// an object gives no records; a record with a missing or wrong member is left out.
WindowStates parse_window_states(std::string_view text);
std::string window_states_text(const WindowStates& states);

// The records of the file; none when it is missing or unreadable.
WindowStates read_window_states(const std::filesystem::path& file);
// Replaces the file through write_atomic.
tasks_core::Status write_window_states(const std::filesystem::path& file, const WindowStates& states);

// A monitor's area in logical pixels.
struct ScreenArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Where a window of that size, remembered at `position`, goes now: the same point while the window
// overlaps one of the monitors; otherwise onto the primary monitor, as near the remembered point as
// the window fits in it (its top-left corner inside). Without a primary monitor, unchanged.
ScreenPoint place_on_monitors(ScreenPoint position, std::int32_t width, std::int32_t height,
                              std::span<const ScreenArea> monitors, std::optional<ScreenArea> primary);

}  // namespace quorvel
