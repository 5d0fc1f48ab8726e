#include "bridge/subscriptions.hpp"

#include <algorithm>
#include <iterator>

namespace quorvel {

std::uint64_t Subscriptions::listen(std::string_view window, std::string_view event) {
  const std::uint64_t id = ++last_id_;
  by_id_.emplace(id, Subscription{std::string(window), std::string(event)});
  return id;
}

void Subscriptions::unlisten(std::string_view window, std::uint64_t id) {
  const auto it = by_id_.find(id);
  if (it != by_id_.end() && it->second.window == window) by_id_.erase(it);
}

void Subscriptions::clear(std::string_view window) {
  std::erase_if(by_id_, [&](const auto& entry) { return entry.second.window == window; });
}

bool Subscriptions::subscribed(std::string_view window, std::string_view event) const {
  return std::any_of(by_id_.begin(), by_id_.end(),
                     [&](const auto& entry) { return entry.second.window == window && entry.second.event == event; });
}

std::vector<std::string> Subscriptions::recipients(std::string_view event,
                                                   std::optional<std::string_view> target) const {
  std::vector<std::string> windows;
  for (const auto& [id, subscription] : by_id_) {
    if (subscription.event != event) continue;
    if (target && subscription.window != *target) continue;
    if (std::find(windows.begin(), windows.end(), subscription.window) == windows.end()) {
      windows.push_back(subscription.window);
    }
  }
  return windows;
}

}  // namespace quorvel
