/*
 * Implements the bridge rows, and the updater and restart commands, by forwarding to what the
 * call's context holds. The bridge rows check the page's input, then call the BridgeHost with the
 * calling window's label. The updater and restart commands take the updater or restart plan from
 * an optional bridge and hand it, possibly null, to the update calls.
 */
#include "commands/bridge_commands.hpp"

#include "event_sink.hpp"

namespace quorvel::commands {

Answer<std::string> app_version(const BridgeContext& context) { return context.bridge.version(); }

Answer<std::uint64_t> listen(const BridgeContext& context, const std::string& event) {
  // The check runs here, so the host's listen only ever receives a valid name.
  if (!valid_event_name(event)) return tasks_core::CoreError::invalid("event:listen needs a valid event name");
  return context.bridge.listen(context.window, event);
}

Answer<NoAnswer> unlisten(const BridgeContext& context, const std::uint64_t& id) {
  // Zero is refused because the host's subscription ids are positive, so zero can never name one.
  if (id == 0) return tasks_core::CoreError::invalid("event:unlisten needs a subscription id");
  context.bridge.unlisten(context.window, id);
  return NoAnswer{};
}

Answer<NoAnswer> keep_draft(const BridgeContext& context, const std::string& name,
                            const std::optional<std::string>& text) {
  auto kept = context.bridge.keep_draft(context.window, name, text);
  // The host's true or false (kept or ended) is dropped; the page gets null in both cases.
  if (!kept.ok()) return std::move(kept).error();
  return NoAnswer{};
}

Answer<TextsByName> read_drafts(const BridgeContext& context) { return context.bridge.read_drafts(context.window); }

Answer<NoAnswer> show_theme(const BridgeContext& context, const bool& dark) {
  context.bridge.show_theme(context.window, dark);
  return NoAnswer{};
}

namespace {

Updater* updater_of(const CommandContext& context) { return context.bridge ? context.bridge->updater() : nullptr; }

}  // namespace

Answer<std::optional<UpdateInfo>> updater_check(const CommandContext& context) {
  return updater_check_call(updater_of(context));
}

Answer<NoAnswer> updater_download(const CommandContext& context) {
  return updater_download_call(updater_of(context), *context.shell.shell().events, context.window);
}

Answer<NoAnswer> updater_install(const CommandContext& context) { return updater_install_call(updater_of(context)); }

Answer<NoAnswer> restart(const CommandContext& context) {
  return restart_call(context.bridge ? context.bridge->restart_plan() : nullptr, *context.shell.shell().exit);
}

}  // namespace quorvel::commands
