// The unsent texts of the pages' open fields, kept per window outside the web process: a page loaded again after its web process ended reads them back.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "commands/command_answer.hpp"

namespace quorvel {

// Main thread only. A page names each draft (the field and what it belongs to); the program never
// reads the texts, it only hands them back to the same window.
class PageDrafts {
 public:
  // Bounds on what a page may keep: a page can only grow the program's memory by this much.
  static constexpr std::size_t kMaxDrafts = 16;  // per window
  static constexpr std::size_t kMaxNameBytes = 2048;
  static constexpr std::size_t kMaxTextBytes = 1024 * 1024;

  // Keeps or replaces the window's draft under the name (answers true); none or an empty text ends
  // it (answers false). Fails with a text, keeping nothing, for text that is not UTF-8 or past the
  // bounds.
  tasks_core::Result<bool> keep(const std::string& window, const std::string& name,
                                const std::optional<std::string>& text);

  // The window's drafts by name.
  TextsByName read(const std::string& window) const;

 private:
  std::map<std::string, TextsByName> drafts_;
};

}  // namespace quorvel
