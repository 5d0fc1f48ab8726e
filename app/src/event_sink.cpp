/*
 * Checks event names and sends JSON text on to emit_to. It also implements the recorder, which
 * stores events under its mutex so that tests can read them from any thread.
 */
#include "event_sink.hpp"

#include "shell/shell_port.hpp"

namespace quorvel {

// An empty name fails. Every other character must be an ASCII letter or digit, or one of "-", "/",
// ":" or "_".
bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string_view event_target_name(EventTarget target) {
  switch (target) {
    case EventTarget::All:
      return "all";
    case EventTarget::Main:
      return kMainWindow;
    case EventTarget::QuickAdd:
      return kQuickAddWindow;
  }
  // Reached only for a value that matches none of the enumerators, which goes to every window.
  return "all";
}

tasks_core::Status EventSink::emit_json_to(EventTarget target, const std::string& name, std::string_view payload_json) {
  // The non-throwing parse gives a discarded value on bad text, so invalid JSON becomes an error
  // Status instead of an exception.
  nlohmann::ordered_json payload = nlohmann::ordered_json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return tasks_core::CoreError::internal("the payload of event " + name + " is not JSON");
  return emit_to(target, name, payload);
}

tasks_core::Status RecordingEventSink::emit_to(EventTarget target, const std::string& name,
                                               const nlohmann::ordered_json& payload) {
  // The name is checked before the lock is taken, so a refused event is never recorded.
  if (!valid_event_name(name)) return tasks_core::CoreError::internal("invalid event name: " + name);
  std::lock_guard lock(mutex_);
  events_.push_back({name, payload, target});
  return {};
}

std::vector<RecordingEventSink::Event> RecordingEventSink::events() const {
  std::lock_guard lock(mutex_);
  // A copy is handed back, so the caller reads it after the lock is gone.
  return events_;
}

std::vector<RecordingEventSink::Event> RecordingEventSink::named(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<Event> out;
  for (const auto& e : events_) {
    if (e.name == name) out.push_back(e);
  }
  return out;
}

void RecordingEventSink::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace quorvel
