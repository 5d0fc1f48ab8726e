// The page script as the web UI builds it (bridge_script.generated.js), carried inside the program.
#pragma once

#include <string_view>

namespace quorvel {

// The script's text as checked in, its settings not yet filled in (see bridge_script.cpp). Defined
// by the source the build generates from the file.
std::string_view bridge_script_source();

}  // namespace quorvel
