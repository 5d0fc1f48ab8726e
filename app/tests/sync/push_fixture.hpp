// The push against a CalDAV server in memory: a store with two lists that name the server's
// calendars, and the push's memory and notices.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_caldav.hpp"
#include "store/server_ops.hpp"
#include "sync/push_changes.hpp"
#include "sync_fixture.hpp"

namespace quorvel::test {

class PushChangesTest : public ::testing::Test {
 protected:
  void SetUp() override { *store.lock() = store_with_lists({work, home}); }

  tasks_core::Status push() { return push_changes(store, *connection->client, connection->home, notices, memory); }

  // Runs `change` on the store under its mutex.
  template <class F>
  auto with_store(F change) {
    auto locked = store.lock();
    return change(*locked);
  }

  std::string seed(const std::string& list, const std::string& uid, const std::string& summary) {
    return with_store([&](tasks_core::Store& s) { return seed_task(server, s, list, uid, summary); });
  }

  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& request : server.requests()) out.push_back(FakeCalDav::describe(request));
    return out;
  }

  std::size_t pending() {
    return with_store([](tasks_core::Store& s) { return tasks_core::pending_count(s); });
  }

  FakeCalDav server;
  std::string work = server.add_calendar("work");
  std::string home = server.add_calendar("home");
  std::shared_ptr<const Connection> connection = server.connection();
  Guarded<tasks_core::Store> store;
  PushMemory memory;
  std::vector<std::string> notices;
};

}  // namespace quorvel::test
