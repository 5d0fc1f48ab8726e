/*
 * Decides from the button, the modifiers and the target whether a link click goes to the desktop's
 * handler.
 */
#include "pages/link_rule.hpp"

#include "pages/app_pages.hpp"

namespace quorvel {

bool opens_in_system_handler(const LinkClick& click) {
  if (click.mouse_button != 1 || click.meta || click.alt) return false;
  if (!click.new_window && !click.ctrl && !click.shift) return false;
  // The scheme is compared in lower case, so "HTTPS:" counts as https.
  const std::string scheme = uri_scheme(click.uri);
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace quorvel
