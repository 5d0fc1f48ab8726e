// The link opener over GIO: a link goes to the desktop's default handler for its scheme.
#pragma once

#include <string_view>

#include "shell/shell_port.hpp"

namespace quorvel {

// Opens a URI with g_app_info_launch_default_for_uri: the handler registered for the URI's scheme
// (x-scheme-handler/<scheme>) receives the URI as one argument; no command line is ever built
// from it. A failure is CoreError::Internal carrying GIO's message.
class GioLinkOpener : public LinkOpener {
 public:
  tasks_core::Status open(std::string_view uri) override;
};

}  // namespace quorvel
