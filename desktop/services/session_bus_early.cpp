#include "session_bus_early.hpp"

#include <system_error>

namespace quorvel {

SessionBusEarly::SessionBusEarly() {
  try {
    thread_ = std::thread([this] { bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); });
  } catch (const std::system_error&) {
    // No thread: the registration connects by itself.
  }
}

void SessionBusEarly::wait() {
  if (thread_.joinable()) thread_.join();
}

SessionBusEarly::~SessionBusEarly() {
  wait();
  if (bus_) g_object_unref(bus_);
}

}  // namespace quorvel
