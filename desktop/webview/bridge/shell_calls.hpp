// The arguments of the shell's own calls that the pages make: subscribing to an event, ending a subscription, telling the page's theme.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quorvel {

// The event name of an "event:listen" call, from its JSON object {"event": name}. Fails with a text
// when the member is missing or not a valid event name.
tasks_core::Result<std::string> read_listen_event(std::string_view args_json);

// The subscription id of an "event:unlisten" call, from its JSON object {"id": n}, a positive
// integer. Fails with a text otherwise.
tasks_core::Result<std::uint64_t> read_unlisten_id(std::string_view args_json);

// Whether a "window:theme" call says the page is dark, from its JSON object {"dark": boolean}.
// Fails with a text otherwise.
tasks_core::Result<bool> read_theme_dark(std::string_view args_json);

}  // namespace quorvel
