// Connects to the session bus on a thread of its own, for the single-instance check to find the connection made.
#pragma once

#include <gio/gio.h>

#include <thread>

namespace quorvel {

// GIO keeps one session bus connection per process. Connecting (the socket, the authentication,
// the bus's greeting) is a few round trips to the bus; made here beside the application's own
// building, the registration that follows takes the connection as it is instead of making it.
// Without a session bus nothing is kept, and the registration finds none as before.
class SessionBusEarly {
 public:
  SessionBusEarly();
  SessionBusEarly(const SessionBusEarly&) = delete;
  SessionBusEarly& operator=(const SessionBusEarly&) = delete;
  ~SessionBusEarly();

  // Waits for the connection to be made or refused.
  void wait();

 private:
  // Held until the end: GIO keeps its shared connection only while someone holds it.
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
};

}  // namespace quorvel
