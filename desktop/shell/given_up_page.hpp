// What a window shows in place of its page once that page has crashed too often in a short time: what happened, with a Restart and a Quit button, in the windows' theme.
#pragma once

#include <functional>

#include <gtk/gtk.h>

namespace quorvel {

struct GivenUpActions {
  std::function<void()> restart;  // brings the pages back
  std::function<void()> quit;     // ends the program
};

// A floating widget. Restart has the focus when the page shows; Ctrl+Q quits, Esc closes the window
// as its close button does. Its style class is WindowTheme::kGivenUpClass.
GtkWidget* build_given_up_page(GivenUpActions actions);

}  // namespace quorvel
