// Where the updater looks for releases and the key their packages must be signed with.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

struct UpdaterConfig {
  // Release-manifest addresses, tried in this order.
  std::vector<std::string> endpoints;
  // The Base64 text of the two-line minisign public-key file.
  std::string pubkey;
};

// The program's own: the project's download host first, then its release page.
UpdaterConfig program_updater_config();

}  // namespace quorvel
