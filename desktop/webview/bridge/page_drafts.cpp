#include "bridge/page_drafts.hpp"

#include <nlohmann/json.hpp>

#include "text/text.hpp"

namespace quorvel {
namespace {

tasks_core::CoreError refused(std::string text) { return tasks_core::CoreError::invalid("draft:keep " + text); }

}  // namespace

tasks_core::Result<bool> PageDrafts::keep(const std::string& window, std::string_view args_json) {
  const nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object()) return refused("needs an object");
  const auto name = args.find("name");
  const auto text = args.find("text");
  if (name == args.end() || !name->is_string()) return refused("needs a name");
  if (text == args.end() || !(text->is_string() || text->is_null())) return refused("needs a text or null");
  const std::string& key = name->get_ref<const std::string&>();
  if (key.empty() || key.size() > kMaxNameBytes || !tasks_core::is_valid_utf8(key)) {
    return refused("needs a name of 1 to " + std::to_string(kMaxNameBytes) + " bytes of text");
  }
  std::map<std::string, std::string>& kept = drafts_[window];
  if (text->is_null() || text->get_ref<const std::string&>().empty()) {
    kept.erase(key);
    if (kept.empty()) drafts_.erase(window);
    return false;
  }
  const std::string& value = text->get_ref<const std::string&>();
  if (value.size() > kMaxTextBytes || !tasks_core::is_valid_utf8(value)) {
    return refused("needs a text of at most " + std::to_string(kMaxTextBytes) + " bytes of text");
  }
  if (!kept.contains(key) && kept.size() >= kMaxDrafts) {
    return refused("keeps at most " + std::to_string(kMaxDrafts) + " drafts for a window");
  }
  kept[key] = value;
  return true;
}

std::string PageDrafts::read(const std::string& window) const {
  nlohmann::json object = nlohmann::json::object();
  if (const auto it = drafts_.find(window); it != drafts_.end()) {
    for (const auto& [name, text] : it->second) object[name] = text;
  }
  return object.dump();
}

}  // namespace quorvel
