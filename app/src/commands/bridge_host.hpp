// What the desktop's bridge keeps for its pages, which the table's bridge rows answer from: the version, each window's event subscriptions, drafts and theme, and the updater and restart it was given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/command_answer.hpp"
#include "update/restart.hpp"
#include "update/updater.hpp"

namespace quorvel {

// The desktop implements it (the app layer never sees the bridge itself) and hands it with each
// call. Every member but `updater` and `restart_plan` is called on the main thread only, as the call
// arrives; `window` is the calling window's label.
class BridgeHost {
 public:
  virtual ~BridgeHost() = default;

  // The program's version, as the pages show it.
  virtual std::string version() const = 0;
  // A new subscription of the window to the event (a valid event name); its id is positive.
  virtual std::uint64_t listen(std::string_view window, std::string_view event) = 0;
  // Ends that window's subscription; an unknown id, or one of another window, is ignored.
  virtual void unlisten(std::string_view window, std::uint64_t id) = 0;
  // Keeps or replaces the window's draft under the name (answers true); none or an empty text ends
  // it (answers false). Fails with a text, keeping nothing, past the bounds on what a page may keep.
  virtual tasks_core::Result<bool> keep_draft(std::string_view window, const std::string& name,
                                              const std::optional<std::string>& text) = 0;
  // The window's kept drafts: the page's name of each field, and its unsent text.
  virtual TextsByName read_drafts(std::string_view window) = 0;
  // The theme the window's page now shows (true for dark).
  virtual void show_theme(std::string_view window, bool dark) = 0;

  // From any thread, for the whole life of the host: the updater (null when it could not be made)
  // and the restart (null where the program cannot restart).
  virtual Updater* updater() const = 0;
  virtual RestartPlan* restart_plan() const = 0;
};

}  // namespace quorvel
