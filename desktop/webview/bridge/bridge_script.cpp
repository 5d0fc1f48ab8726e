#include "bridge/bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "bridge/bridge_script_source.hpp"
#include "update/update_calls.hpp"

namespace quorvel {
namespace {

// The name the built script reads its settings under (ui/src/bridge/page-script/main.ts): each
// view's script has the settings written in its place, so the key never passes through the page.
constexpr std::string_view kSettingsName = "QUORVEL_PAGE_SCRIPT_SETTINGS";

// The settings as a JSON object literal, which is also a JavaScript expression; the field names
// are those of PageScriptSettings (ui/src/bridge/page-script/settings.ts).
std::string settings_literal(std::string_view label, std::string_view key) {
  const auto text = [](std::string_view value) { return std::string(value); };
  const nlohmann::ordered_json settings = {
      {"channel", text(kBridgeChannel)},
      {"key", text(key)},
      {"label", text(label)},
      {"downloadEvent", text(kUpdaterDownloadEvent)},
  };
  return settings.dump();
}

}  // namespace

std::string bridge_script(std::string_view label, std::string_view key) {
  std::string script(bridge_script_source());
  const std::string literal = settings_literal(label, key);
  for (std::size_t at = script.find(kSettingsName); at != std::string::npos;
       at = script.find(kSettingsName, at + literal.size())) {
    script.replace(at, kSettingsName.size(), literal);
  }
  return script;
}

}  // namespace quorvel
