// The script the program puts into each of its pages before any page script runs: the frozen window.__QUORVEL__ of the page's bridge contract.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The name of the script message channel the bridge posts to (window.webkit.messageHandlers.quorvel).
inline constexpr std::string_view kBridgeChannel = "quorvel";

// The bridge script for a window with the label: the page script built from the web UI's sources
// (ui/src/bridge/page-script), given the label, the key and the names of the shell's own calls.
// Every call posts [name, argument JSON text, key] (the key the bridge gave the view, see
// Bridge::attach) and gets back the result's JSON text, or is rejected with the error text as a
// string.
std::string bridge_script(std::string_view label, std::string_view key);

// The body of the function the shell calls, with the string arguments `event` and `payload`, to
// deliver an event to a page.
inline constexpr std::string_view kDeliverFunctionBody =
    "const bridge = window.__QUORVEL__; if (bridge) bridge.deliver(event, payload);";

}  // namespace quorvel
