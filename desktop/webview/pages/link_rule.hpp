// Which link clicks in a page open in the desktop's default handler instead of the web view.
#pragma once

#include <string_view>

namespace quorvel {

// A navigation as the web view reports it.
struct LinkClick {
  std::string_view uri;
  unsigned mouse_button = 0;  // 1 the primary button; 0 when no mouse button made it
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;        // Meta or Super
  bool new_window = false;  // the link targets a new window
};

// True for a click with the primary button, without Meta or Alt, on an http, https, mailto or tel
// link that targets a new window or is made with Ctrl or Shift held.
bool opens_in_system_handler(const LinkClick& click);

}  // namespace quorvel
