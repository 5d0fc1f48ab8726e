/*
 * Turns a program event for an EventTarget into a Bridge::emit call. emit_to writes the payload as
 * JSON text and hands it to emit_json_to, which checks the event name and then passes the text and
 * the target's window label on to the bridge.
 */
#include "bridge/bridge_event_sink.hpp"

#include <optional>
#include <string>

namespace quorvel {
namespace {

// All maps to no label, which Bridge::emit reads as every subscribed window; any other target goes
// by the name event_target_name gives it.
std::optional<std::string> label_of(EventTarget target) {
  if (target == EventTarget::All) return std::nullopt;
  return std::string(event_target_name(target));
}

}  // namespace

tasks_core::Status BridgeEventSink::emit_to(EventTarget target, const std::string& name,
                                            const nlohmann::ordered_json& payload) {
  // Dumped compact, with no indentation. The replace handler writes invalid UTF-8 inside strings
  // as U+FFFD instead of throwing, so a bad byte in a payload never turns into an exception here.
  return emit_json_to(target, name, payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

tasks_core::Status BridgeEventSink::emit_json_to(EventTarget target, const std::string& name,
                                                 std::string_view payload_json) {
  // A bad name is reported as an internal error and nothing is emitted. Past this check the result
  // is success: Bridge::emit returns nothing, so an event dropped later is not seen by the caller.
  if (!valid_event_name(name)) return tasks_core::CoreError::internal("invalid event name: " + name);
  bridge_.emit(name, std::string(payload_json), label_of(target));
  return {};
}

}  // namespace quorvel
