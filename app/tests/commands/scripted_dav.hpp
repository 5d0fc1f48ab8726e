// A command fixture signed in to a scripted loopback server: the connection's calendar home is
// "/dav/calendars/alice/" there, and every request is recorded and answered by the test.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "dav/client.hpp"
#include "scripted_http_server.hpp"
#include "session/connection.hpp"

namespace quorvel::test {

using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

class ScriptedDavFixture : public CommandFixture {
 public:
  static constexpr const char* kHome = "/dav/calendars/alice/";

  ScriptedDavFixture() : server([](const ServedRequest&) { return ScriptedReply::answer(500); }) {}

  // Installs a connection to the scripted server (or to `origin`, a server that may be down) whose
  // calendar home is `home_path`.
  void sign_in(const std::string& origin = "", const std::string& home_path = kHome) {
    auto home = tasks_core::Url::parse((origin.empty() ? server.origin() : origin) + home_path);
    tasks_core::HttpSettings settings;
    settings.connect_timeout = std::chrono::milliseconds(2000);
    settings.total_timeout = std::chrono::milliseconds(10000);
    auto client = tasks_core::build_http_client(*home, {"alice", "secret"}, false, settings);
    ASSERT_TRUE(client.ok());
    store_client(state(), std::make_shared<const Connection>(Connection{*client, *home}));
  }

  void answer_with(ScriptedHttpServer::Handler handler) { server.set_handler(std::move(handler)); }

  // The "event NAME -> ..." records of one event name.
  std::vector<std::string> events_named(const std::string& name) const {
    std::vector<std::string> out;
    for (const std::string& event : events()) {
      if (event.rfind("event " + name + " ", 0) == 0) out.push_back(event);
    }
    return out;
  }

  // Runs `f` on the store under its mutex.
  template <class F>
  auto with_store(F f) {
    auto store = state().store.lock();
    return f(*store);
  }

  // True when nobody holds the synchronisation lock.
  bool sync_lock_free() {
    if (!state().sync_lock.try_lock()) return false;
    state().sync_lock.unlock();
    return true;
  }

  ScriptedHttpServer server;
};

// A port on loopback with nothing listening on it (bound, then closed).
inline std::string dead_origin() {
  std::string origin;
  {
    ScriptedHttpServer gone([](const ServedRequest&) { return ScriptedReply::answer(500); });
    origin = gone.origin();
  }
  return origin;
}

}  // namespace quorvel::test
