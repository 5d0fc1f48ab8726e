/*
 * Converts between the window-state file's JSON text and WindowStates, and decides where a
 * remembered window may go on the current monitors. Reading runs read_file with a size cap, then
 * parse_window_states, then read_record per label; a record not in the full expected shape is
 * dropped. Writing runs window_states_text, then write_atomic.
 */
#include "shell/windows/window_state.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "store/data_file.hpp"

namespace quorvel {
namespace {

// Only JSON integers within 32 bits pass: 3000000000 or 12.5 gives none, and read_record then
// drops the whole record.
std::optional<std::int32_t> whole(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return std::nullopt;
  const auto value = it->get<std::int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<bool> flag(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<WindowGeometry> read_record(const nlohmann::json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto width = whole(record, "width");
  const auto height = whole(record, "height");
  const auto maximized = flag(record, "maximized");
  const auto decorated = flag(record, "decorated");
  const auto fullscreen = flag(record, "fullscreen");
  // Width and height must be positive, and all three flags are required; no defaults are filled
  // in.
  if (!width || !height || *width <= 0 || *height <= 0 || !maximized || !decorated || !fullscreen) return std::nullopt;
  WindowGeometry geometry{*width, *height, std::nullopt, *maximized, *decorated, *fullscreen};
  const bool has_x = record.contains("x");
  const bool has_y = record.contains("y");
  // A record with only one of x and y, or a non-integer one, is dropped rather than kept without a
  // position.
  if (has_x || has_y) {
    const auto x = whole(record, "x");
    const auto y = whole(record, "y");
    if (!x || !y) return std::nullopt;
    geometry.position = ScreenPoint{*x, *y};
  }
  return geometry;
}

// Works in 64 bits so that position plus size cannot overflow. Touching edges do not count: a
// window at x 1920 beside a monitor from 0 of width 1920 gives left 1920 and right 1920, so no
// overlap.
bool overlaps(ScreenPoint position, std::int32_t width, std::int32_t height, const ScreenArea& area) {
  const std::int64_t left = std::max<std::int64_t>(position.x, area.x);
  const std::int64_t right =
      std::min<std::int64_t>(std::int64_t{position.x} + width, std::int64_t{area.x} + area.width);
  const std::int64_t top = std::max<std::int64_t>(position.y, area.y);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{position.y} + height, std::int64_t{area.y} + area.height);
  return left < right && top < bottom;
}

// Keeps the start within start to start + length - size. A window wider than the monitor is pinned
// to start: 2000 wide on a monitor at 0 of width 1920 gives last 0, so 0.
std::int32_t clamp_into(std::int32_t value, std::int32_t size, std::int32_t start, std::int32_t length) {
  const std::int64_t last = std::int64_t{start} + std::max<std::int64_t>(0, std::int64_t{length} - size);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, start, last));
}

}  // namespace

WindowStates parse_window_states(std::string_view text) {
  WindowStates states;
  // Parsing without exceptions turns malformed text into a discarded value, which is not an
  // object, so the result is empty.
  const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
  if (!file.is_object()) return states;
  for (const auto& [label, record] : file.items()) {
    if (auto geometry = read_record(record)) states.emplace(label, *geometry);
  }
  return states;
}

std::string window_states_text(const WindowStates& states) {
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  for (const auto& [label, geometry] : states) {
    nlohmann::ordered_json record;
    record["width"] = geometry.width;
    record["height"] = geometry.height;
    if (geometry.position) {
      record["x"] = geometry.position->x;
      record["y"] = geometry.position->y;
    }
    record["maximized"] = geometry.maximized;
    record["decorated"] = geometry.decorated;
    record["fullscreen"] = geometry.fullscreen;
    file[label] = std::move(record);
  }
  // Indents by two, leaves non-ASCII unescaped and replaces invalid UTF-8 in a label instead of
  // throwing; a newline ends the file.
  return file.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

WindowStates read_window_states(const std::filesystem::path& file) {
  auto text = tasks_core::read_file(file, kWindowStateMaxBytes);
  if (!text.ok()) return {};
  return parse_window_states(*text);
}

tasks_core::Status write_window_states(const std::filesystem::path& file, const WindowStates& states) {
  return tasks_core::write_atomic(file, window_states_text(states));
}

ScreenPoint place_on_monitors(ScreenPoint position, std::int32_t width, std::int32_t height,
                              std::span<const ScreenArea> monitors, std::optional<ScreenArea> primary) {
  // Any overlap with any monitor, however small, keeps the remembered point.
  for (const ScreenArea& monitor : monitors) {
    if (overlaps(position, width, height, monitor)) return position;
  }
  if (!primary) return position;
  return ScreenPoint{clamp_into(position.x, width, primary->x, primary->width),
                     clamp_into(position.y, height, primary->y, primary->height)};
}

}  // namespace quorvel
