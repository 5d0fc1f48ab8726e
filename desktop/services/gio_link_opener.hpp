// The link opener over GIO: a link goes to the desktop's default handler for its scheme.
#pragma once

#include <gio/gio.h>

#include <string_view>

#include "shell/shell_port.hpp"

namespace quorvel {

// Opens a URI with the desktop's default handler: the one registered for the URI's scheme
// (x-scheme-handler/<scheme>, found through the desktop's MIME associations; for a file, its
// content type) receives the URI as one argument; no command line is ever built from it. A handler
// the program starts gets the user's umask back (see keep_new_files_private). A failure is CoreError::Internal carrying GIO's
// message.
class GioLinkOpener : public LinkOpener {
 public:
  // Makes a new launch context for each launch, or null for none: a display's context hands the
  // opened application the startup notice and the activation token. It is released after the launch.
  using LaunchContext = GAppLaunchContext* (*)();

  explicit GioLinkOpener(LaunchContext context = nullptr) : context_(context) {}

  tasks_core::Status open(std::string_view uri) override;

 private:
  LaunchContext context_;
};

}  // namespace quorvel
