// The log target of the web view layer.
#pragma once

#include <string_view>

namespace quorvel {

inline constexpr std::string_view kWebviewLog = "quorvel_lib::webview";

}  // namespace quorvel
