// Which window holds which event subscriptions, and so which windows an emitted event reaches.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Used on the main thread only. A window is named by its label; its subscriptions belong to the
// page it shows, so the bridge clears them whenever the window's page is replaced.
class Subscriptions {
 public:
  // A new subscription of the window to the event. Its id is positive and never given twice.
  std::uint64_t listen(std::string_view window, std::string_view event);
  // Ends that window's subscription; an unknown id, or one of another window, is ignored.
  void unlisten(std::string_view window, std::uint64_t id);
  // Forgets every subscription of the window.
  void clear(std::string_view window);

  bool subscribed(std::string_view window, std::string_view event) const;

  // The windows an emitted event reaches, each once whatever its number of subscriptions: those
  // holding a subscription to the event, and of them only `target` when one is given.
  std::vector<std::string> recipients(std::string_view event, std::optional<std::string_view> target) const;

 private:
  struct Subscription {
    std::string window;
    std::string event;
  };
  std::map<std::uint64_t, Subscription> by_id_;
  std::uint64_t last_id_ = 0;
};

}  // namespace quorvel
