// The unsent texts of the pages' open fields, kept per window outside the web process: a page loaded again after its web process ended reads them back.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quorvel {

// Main thread only. A page names each draft (the field and what it belongs to); the program never
// reads the texts, it only hands them back to the same window.
class PageDrafts {
 public:
  // Bounds on what a page may keep: a page can only grow the program's memory by this much.
  static constexpr std::size_t kMaxDrafts = 16;  // per window
  static constexpr std::size_t kMaxNameBytes = 2048;
  static constexpr std::size_t kMaxTextBytes = 1024 * 1024;

  // Applies the arguments of a "draft:keep" call, {"name": text, "text": text or null}: keeps or
  // replaces the window's draft under the name (answers true); a null or empty text ends it
  // (answers false). Fails with a text, keeping nothing, for other arguments, text that is not
  // UTF-8, or past the bounds.
  tasks_core::Result<bool> keep(const std::string& window, std::string_view args_json);

  // The window's drafts as a JSON object {name: text}.
  std::string read(const std::string& window) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> drafts_;
};

}  // namespace quorvel
