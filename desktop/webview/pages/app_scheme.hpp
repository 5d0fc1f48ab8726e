// The app scheme's request handler: serves the embedded page set, and nothing else, to the web views.
#pragma once

#include <webkit2/webkit2.h>

#include "pages/asset_table.hpp"

namespace quorvel {

// Registers the app scheme on the context, served from `table` (which must outlive the context), and
// declares it secure and CORS-enabled: without both, the engine bypasses the handler for top-level
// loads and refuses the page's module scripts. A request gets the asset of its path with its type;
// "/" is "/index.html"; another host, another method than GET or an unknown path fails, and the
// file system is never read.
void register_app_scheme(WebKitWebContext* context, const AssetTable& table);

}  // namespace quorvel
