/*
 * Supplies the updater's fixed settings: two release-manifest addresses in the order they are
 * tried, and the Base64 public key that packages are checked against.
 */
#include "updater_config.hpp"

namespace quorvel {

UpdaterConfig program_updater_config() {
  return UpdaterConfig{
      {
          "https://downloads.quorvel.app/releases/download/latest/latest.json",
          "https://github.com/quorvel/quorvel/releases/latest/download/latest.json",
      },
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQUNGOTA3RTVCN0M4Mzc2NQpSV1JsTjhpMzVRZjVySHJiL2lvK2NLTmw0Wmx"
      "KNEJkOCtmWTVLbnFRV1ovZldrMlNNQWwrWW5QMgo=",
  };
}

}  // namespace quorvel
