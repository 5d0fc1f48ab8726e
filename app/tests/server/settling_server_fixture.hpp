// The setting of the server tests of writes that must settle (answers lost, spurious refusals, a
// server stopped, other clients' changes): the two lists synchronised, one fault put on one request,
// and the helpers that look at the outcome on both sides.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sync_server_fixture.hpp"

namespace quorvel::test {

class SettlingServerTest : public ServerSyncTest {
 protected:
  void SetUp() override {
    ServerSyncTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sync_ok();  // the two lists
  }

  // One fault for the first request with `method` whose target starts with `prefix`.
  struct FaultOnce {
    std::string method;
    std::string prefix;
    FaultDecision decision;
  };

  // Puts each fault on the first request it matches; every other request passes untouched.
  void faults_once(const std::vector<FaultOnce>& faults) {
    auto used = std::make_shared<std::vector<std::atomic<bool>>>(faults.size());
    proxy->set_fault_plan([=](const tasks_core::test::ServedRequest& request) -> FaultDecision {
      for (std::size_t i = 0; i < faults.size(); ++i) {
        const FaultOnce& once = faults[i];
        if (request.method != once.method || request.target.rfind(once.prefix, 0) != 0) continue;
        if (!(*used)[i].exchange(true)) return once.decision;
      }
      return {};
    });
  }

  void fault_once(const std::string& method, const std::string& prefix, FaultDecision decision) {
    faults_once({{method, prefix, std::move(decision)}});
  }

  std::string created_and_synced(const std::string& list, const std::string& summary) {
    std::string href;
    with_store([&](tasks_core::Store& s) { href = add_local(s, list, summary); });
    push_now();
    sync_ok();
    return href;
  }

  // Pushes and synchronises until nothing is pending (at most three rounds), then checks the result.
  void settle_and_check() {
    proxy->set_fault_plan({});
    for (int round = 0; round < 3 && (round == 0 || pending() > 0); ++round) {
      push_now();
      auto run = run_sync(app->app);
      ASSERT_TRUE(run.ok()) << tasks_core::core_error_message(run.error());
    }
    const SettledCheck check = check_settled();
    EXPECT_TRUE(check.ok()) << check;
  }

  // The one server copy of the UID (failing when there is not exactly one).
  ServerObject only_copy(const std::string& uid) {
    const auto copies = server_copies(uid);
    EXPECT_EQ(copies.size(), 1u) << uid;
    return copies.empty() ? ServerObject{} : copies.front();
  }

  const tasks_core::ConflictView* shown_conflict_of(const std::vector<tasks_core::ConflictView>& views,
                                                    const std::string& uid) {
    for (const auto& view : views) {
      if ((view.mine && view.mine->uid == uid) || (view.theirs && view.theirs->uid == uid)) return &view;
    }
    return nullptr;
  }

  // The requests the proxy passed on for objects of this UID, as "METHOD target".
  std::vector<std::string> requests_for(const std::string& uid) {
    std::vector<std::string> out;
    for (const auto& request : proxy->requests()) {
      if (contains(request.target, uid)) out.push_back(request.method + " " + request.target);
    }
    return out;
  }

  // The summary and list of the one stored task with this UID ("" when there is not exactly one).
  std::pair<std::string, std::string> shown_task(const std::string& uid) {
    return with_store([&](tasks_core::Store& s) {
      std::pair<std::string, std::string> found;
      int count = 0;
      for (const auto& [key, task] : s.tasks) {
        if (task.uid != uid) continue;
        ++count;
        found = {task.summary, task.list_id};
      }
      return count == 1 ? found : std::pair<std::string, std::string>{};
    });
  }
};

}  // namespace quorvel::test
