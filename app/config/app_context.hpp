// The application's configuration built into the program: identity, main window, page policy, the calls the pages may make, and the window icon.
#pragma once

#include <span>
#include <string_view>

#include "capability.hpp"
#include "identity.hpp"

namespace quorvel {

// How the shell creates a window. Sizes are logical pixels.
struct WindowDefinition {
  std::string_view label;
  std::string_view page;  // of the embedded pages
  std::string_view title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
  bool visible = false;    // at creation: the page's ready signal (or the start-up fallback) shows it
  bool file_drop = false;  // whether the shell takes files dropped onto the window
};

struct AppConfig {
  Identity identity;
  // The only window of the configuration; the quick-add window is made at run time.
  WindowDefinition main_window;
  // The policy of every embedded page before the hash of its inline script joins it (security_policy).
  std::string_view security_policy;
  // What the pages of the windows main and quick-add may call (check_capability).
  std::span<const CapabilityEntry> capability;
  // Every window's icon: the product's 256-pixel PNG image.
  std::span<const unsigned char> default_window_icon;
};

// The complete configuration but the embedded pages, which the desktop front end links. Fixed
// values: it fails only when memory runs out.
AppConfig app_context();

}  // namespace quorvel
