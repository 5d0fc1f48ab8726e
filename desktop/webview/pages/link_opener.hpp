// Opens a link in the desktop's default handler for its scheme (GIO).
#pragma once

#include <string>

#include "base/result.hpp"

namespace quorvel {

// Launches the default application for the URI's scheme (found through the desktop's MIME
// associations). Fails with the system's text when there is none or it cannot be started.
tasks_core::Status open_in_default_handler(const std::string& uri);

}  // namespace quorvel
