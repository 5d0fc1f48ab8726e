#include "bridge/page_drafts.hpp"

#include "text/text.hpp"

namespace quorvel {
namespace {

tasks_core::CoreError refused(std::string text) { return tasks_core::CoreError::invalid("draft:keep " + text); }

}  // namespace

tasks_core::Result<bool> PageDrafts::keep(const std::string& window, const std::string& name,
                                          const std::optional<std::string>& text) {
  if (name.empty() || name.size() > kMaxNameBytes || !tasks_core::is_valid_utf8(name)) {
    return refused("needs a name of 1 to " + std::to_string(kMaxNameBytes) + " bytes of text");
  }
  if (!text || text->empty()) {
    if (const auto it = drafts_.find(window); it != drafts_.end()) {
      it->second.erase(name);
      if (it->second.empty()) drafts_.erase(it);
    }
    return false;
  }
  if (text->size() > kMaxTextBytes || !tasks_core::is_valid_utf8(*text)) {
    return refused("needs a text of at most " + std::to_string(kMaxTextBytes) + " bytes of text");
  }
  TextsByName& kept = drafts_[window];
  if (!kept.contains(name) && kept.size() >= kMaxDrafts) {
    return refused("keeps at most " + std::to_string(kMaxDrafts) + " drafts for a window");
  }
  kept[name] = *text;
  return true;
}

TextsByName PageDrafts::read(const std::string& window) const {
  const auto it = drafts_.find(window);
  return it == drafts_.end() ? TextsByName{} : it->second;
}

}  // namespace quorvel
