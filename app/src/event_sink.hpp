// Events from the native side to the web UI: the sink the shell implements, and a recorder for tests.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace quorvel {

// Which windows an event goes to: every window, or the one with the label.
enum class EventTarget : std::uint8_t { All = 0, Main = 1, QuickAdd = 2 };

// "all", "main" or "quick-add".
std::string_view event_target_name(EventTarget target);

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends `name` with `payload` to the target's open windows. The name may hold only letters,
  // digits and "-", "/", ":", "_"; an invalid name is refused with an error value.
  virtual tasks_core::Status emit_to(EventTarget target, const std::string& name,
                                     const nlohmann::ordered_json& payload) = 0;
  // The same with a payload already written as JSON text (one value). This one reads the text and
  // calls emit_to; a sink that hands text on (the window's script bridge) overrides it and sends
  // the text as it is, so that a large payload such as the snapshot is never built as a JSON tree.
  virtual tasks_core::Status emit_json_to(EventTarget target, const std::string& name, std::string_view payload_json);

  // To every window.
  tasks_core::Status emit(const std::string& name, const nlohmann::ordered_json& payload) {
    return emit_to(EventTarget::All, name, payload);
  }
  tasks_core::Status emit_json(const std::string& name, std::string_view payload_json) {
    return emit_json_to(EventTarget::All, name, payload_json);
  }
};

bool valid_event_name(const std::string& name);

// Keeps every emitted event, in order, for tests.
class RecordingEventSink : public EventSink {
 public:
  struct Event {
    std::string name;
    nlohmann::ordered_json payload;
    EventTarget target = EventTarget::All;
  };

  tasks_core::Status emit_to(EventTarget target, const std::string& name,
                             const nlohmann::ordered_json& payload) override;
  std::vector<Event> events() const;
  std::vector<Event> named(const std::string& name) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace quorvel
