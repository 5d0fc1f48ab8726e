// The program's event sink over the bridge: events reach the pages of their target windows.
#pragma once

#include "bridge/bridge.hpp"
#include "event_sink.hpp"

namespace quorvel {

// Hands each event to Bridge::emit with the target's window label (every window for All). The
// payload travels as JSON text; emit_json_to passes the text on as it is. May be called from any
// thread; the bridge must outlive the sink's use.
class BridgeEventSink final : public EventSink {
 public:
  explicit BridgeEventSink(Bridge& bridge) : bridge_(bridge) {}

  tasks_core::Status emit_to(EventTarget target, const std::string& name,
                             const nlohmann::ordered_json& payload) override;
  tasks_core::Status emit_json_to(EventTarget target, const std::string& name, std::string_view payload_json) override;

 private:
  Bridge& bridge_;
};

}  // namespace quorvel
