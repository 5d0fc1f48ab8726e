// The push and the synchronisation run end to end against each real test server, with a second,
// independent client editing the same objects, and a proxy that counts requests and can make the
// server unavailable for a while.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "sync_server_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

// The push and the run, each alone, against the real servers.
class SyncServerTest : public ServerSyncTest {};

TEST_P(SyncServerTest, LocalChangesReachTheServerWithinOnePush) {
  sync_ok();
  ASSERT_EQ(with_store([](Store& s) { return s.lists.size(); }), 2u);

  std::string x;
  std::string y;
  with_store([&](Store& s) {
    x = add_local(s, list_a, "Buy milk");
    y = add_local(s, list_a, "Call Anna");
  });
  push_now();
  EXPECT_EQ(status_state(), "idle");
  EXPECT_EQ(pending(), 0u);
  EXPECT_TRUE(contains(other->get(x).body, "SUMMARY:Buy milk"));
  EXPECT_TRUE(contains(other->get(y).body, "SUMMARY:Call Anna"));

  with_store([&](Store& s) {
    edit_summary(s, x, "Buy oat milk");
    tasks_core::TaskPatch done;
    done.status = tasks_core::TaskStatus::Completed;
    ASSERT_TRUE(tasks_core::edit_task(s, y, done).ok());
  });
  push_now();
  EXPECT_EQ(pending(), 0u);
  EXPECT_TRUE(contains(other->get(x).body, "SUMMARY:Buy oat milk"));
  EXPECT_TRUE(contains(other->get(y).body, "STATUS:COMPLETED"));

  const std::string y_uid = with_store([&](Store& s) { return s.tasks.find(tasks_core::task_key(y))->uid; });
  with_store([&](Store& s) {
    delete_local(s, x);
    ASSERT_TRUE(tasks_core::move_subtree(s, y, list_b).ok());
  });
  push_now();
  EXPECT_EQ(status_state(), "idle");
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(other->get(x).status, 404);
  EXPECT_EQ(other->get(y).status, 404);
  const std::string moved = href_of_uid(y_uid);
  ASSERT_EQ(moved.rfind(list_b, 0), 0u) << moved;
  const auto fetched = other->get(moved);
  EXPECT_EQ(fetched.status, 200);
  EXPECT_TRUE(contains(fetched.body, "UID:" + y_uid));
  EXPECT_TRUE(contains(fetched.body, "STATUS:COMPLETED"));

  // A run afterwards finds nothing to change.
  sync_ok();
  with_store([&](Store& s) {
    EXPECT_EQ(s.tasks.size(), 1u);
    EXPECT_TRUE(s.conflicts.empty());
  });
}

// The other client changes (or deletes) the object first: the local edit is refused by its
// precondition and becomes a conflict, shown at once, the task showing the other client's version;
// a second edit before the next run joins the user's side of that conflict and nothing is sent, so
// nothing the other client wrote is overwritten unseen; keeping the user's side then sends it.
TEST_P(SyncServerTest, AConcurrentServerEditBecomesAConflictNeverAnOverwrite) {
  const std::string edited = seeded(list_a, "concurrent-edit", "Original");
  const std::string deleted = seeded(list_a, "concurrent-delete", "Doomed");
  sync_ok();
  std::string theirs = vtodo_text("concurrent-edit", "Theirs");
  theirs.insert(theirs.find("END:VTODO"), "DESCRIPTION:Their note\r\n");
  ASSERT_EQ(other->put(edited, theirs).status / 100, 2);
  ASSERT_EQ(other->remove(deleted).status / 100, 2);

  with_store([&](Store& s) {
    edit_summary(s, edited, "Mine");
    edit_summary(s, deleted, "Mine too");
  });
  push_now();
  EXPECT_EQ(status_state(), "idle");
  EXPECT_TRUE(contains(other->get(edited).body, "SUMMARY:Theirs"));
  EXPECT_EQ(other->get(deleted).status, 404);
  with_store([&](Store& s) {
    EXPECT_EQ(summary_of(s, edited), "Theirs");
    EXPECT_EQ(tasks_core::conflict_views(s).size(), 2u);
  });

  with_store([&](Store& s) { edit_summary(s, edited, "Mine again"); });
  push_now();
  const std::string stored = other->get(edited).body;
  EXPECT_TRUE(contains(stored, "SUMMARY:Theirs"));
  EXPECT_TRUE(contains(stored, "DESCRIPTION:Their note"));

  sync_ok();
  with_store([&](Store& s) {
    EXPECT_EQ(summary_of(s, edited), "Theirs");
    const auto& conflict = s.conflicts.at(tasks_core::task_key(edited));
    EXPECT_FALSE(conflict.awaiting);
    ASSERT_TRUE(conflict.local.has_value());
    EXPECT_TRUE(contains(*conflict.local, "SUMMARY:Mine again\r\n"));
    EXPECT_EQ(entry_of(s, deleted), nullptr);
    EXPECT_TRUE(s.conflicts.at(tasks_core::task_key(deleted)).remote_deleted);
  });
  const auto snapshot = nlohmann::ordered_json::parse(sync_now(app->app))["changes"];
  EXPECT_EQ(snapshot["conflicts"].size(), 2u);

  with_store([&](Store& s) {
    ASSERT_TRUE(tasks_core::settle_conflict(s, edited, tasks_core::Resolution{tasks_core::Resolution::Mine{}}).ok());
  });
  push_now();
  EXPECT_TRUE(contains(other->get(edited).body, "SUMMARY:Mine again"));
}

// While the server answers 503 nothing is given up; once it recovers, every change lands.
TEST_P(SyncServerTest, AServerUnavailableForAWhileLosesNothing) {
  const std::string edited = seeded(list_a, "outage-edit", "Before");
  const std::string deleted = seeded(list_a, "outage-delete", "Delete me");
  sync_ok();

  bool down = true;
  std::mutex fault_mutex;
  std::size_t refused = 0;
  proxy->set_fault([&](const ServedRequest&) -> std::optional<ScriptedReply> {
    std::lock_guard lock(fault_mutex);
    if (!down) return std::nullopt;
    ++refused;
    return ScriptedReply::answer(503, {{"Retry-After", "1"}});
  });
  std::string fresh;
  with_store([&](Store& s) {
    fresh = add_local(s, list_a, "Written during the outage");
    edit_summary(s, edited, "After");
    delete_local(s, deleted);
  });
  push_now();
  EXPECT_EQ(status_state(), "error");
  EXPECT_EQ(status_message(), "The server returned an error (503): Service Unavailable");
  EXPECT_EQ(pending(), 3u);

  auto failed = run_sync(app->app);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(pending(), 3u);
  with_store([&](Store& s) {
    EXPECT_EQ(summary_of(s, fresh), "Written during the outage");
    EXPECT_EQ(summary_of(s, edited), "After");
  });
  {
    std::lock_guard lock(fault_mutex);
    EXPECT_GE(refused, 2u);
    down = false;
  }

  sync_ok();
  EXPECT_EQ(pending(), 0u);
  EXPECT_TRUE(contains(other->get(fresh).body, "SUMMARY:Written during the outage"));
  EXPECT_TRUE(contains(other->get(edited).body, "SUMMARY:After"));
  EXPECT_EQ(other->get(deleted).status, 404);
  EXPECT_TRUE(app->events->named("notices").empty());
}

// A move deletes the old object before it creates the new one. When the new list then answers
// 503, the task waits; when it refuses the object outright, the task still stays (the old object is
// gone), with a notice; once the list takes it, it lands.
TEST_P(SyncServerTest, AMoveWhoseNewObjectIsNotTakenKeepsTheTask) {
  const std::string old_href = seeded(list_a, "move-held", "Moving");
  sync_ok();

  std::mutex fault_mutex;
  int answer = 503;
  proxy->set_fault([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    std::lock_guard lock(fault_mutex);
    if (answer == 0 || request.method != "PUT" || request.target.rfind(list_b, 0) != 0) return std::nullopt;
    return ScriptedReply::answer(answer);
  });
  auto set_answer = [&](int status) {
    std::lock_guard lock(fault_mutex);
    answer = status;
  };
  auto still_here = [&] {
    const std::string href = href_of_uid("move-held");
    ASSERT_EQ(href.rfind(list_b, 0), 0u) << href;
    with_store([&](Store& s) {
      EXPECT_EQ(entry_of(s, href)->state, tasks_core::EntryState::Created);
      EXPECT_EQ(summary_of(s, href), "Moving");
    });
    EXPECT_EQ(pending(), 1u);
  };

  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, old_href, list_b).ok()); });
  push_now();
  EXPECT_EQ(status_state(), "error");
  EXPECT_EQ(other->get(old_href).status, 404);
  still_here();
  EXPECT_TRUE(app->events->named("notices").empty());

  set_answer(403);
  const std::string held =
      "\u201CMoving\u201D could not be saved in its new list: The server returned an error (403): "
      "Forbidden. It stays there and will be sent again.";
  push_now();
  EXPECT_EQ(status_state(), "idle");
  ASSERT_EQ(app->events->named("notices").size(), 1u);
  EXPECT_EQ(app->events->named("notices").back().payload, nlohmann::ordered_json::array({held}));
  still_here();
  auto run = run_sync(app->app);
  ASSERT_TRUE(run.ok()) << tasks_core::core_error_message(run.error());
  EXPECT_EQ(*run, std::vector<std::string>{held});  // said once, though both pushes of the run met it
  still_here();

  set_answer(0);
  push_now();
  EXPECT_EQ(status_state(), "idle");
  EXPECT_EQ(pending(), 0u);
  const std::string moved = href_of_uid("move-held");
  const auto fetched = other->get(moved);
  EXPECT_EQ(fetched.status, 200);
  EXPECT_TRUE(contains(fetched.body, "SUMMARY:Moving"));
  sync_ok();
  EXPECT_EQ(href_of_uid("move-held"), moved);
}

// An edit the server refuses is given up only once the server's copy is here: while that copy
// cannot be fetched the edit stays pending, unannounced. Given up, the task shows the server's text
// and keeps its entity tag, so an edit made after the other client changed the object is still sent
// under If-Match and becomes a conflict, never an overwrite.
TEST_P(SyncServerTest, ARefusedEditKeepsLaterEditsConditional) {
  const std::string href = seeded(list_a, "refused-edit", "Original");
  sync_ok();
  std::atomic<bool> refuse{true};
  std::atomic<bool> fetch_fails{true};
  proxy->set_fault([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PUT" && refuse) return ScriptedReply::answer(403);
    if (request.method == "REPORT" && fetch_fails) return ScriptedReply::answer(503);
    return std::nullopt;
  });

  with_store([&](Store& s) { edit_summary(s, href, "Mine"); });
  push_now();
  EXPECT_EQ(status_state(), "error");
  EXPECT_EQ(status_message(), "The server returned an error (503): Service Unavailable");
  EXPECT_TRUE(app->events->named("notices").empty());
  EXPECT_EQ(pending(), 1u);
  with_store([&](Store& s) { EXPECT_EQ(summary_of(s, href), "Mine"); });

  fetch_fails = false;
  push_now();
  EXPECT_EQ(status_state(), "idle");
  ASSERT_EQ(app->events->named("notices").size(), 1u);
  EXPECT_EQ(app->events->named("notices").back().payload,
            nlohmann::ordered_json::array(
                {"\u201CMine\u201D could not be saved: The server returned an error (403): Forbidden"}));
  EXPECT_EQ(pending(), 0u);
  with_store([&](Store& s) { EXPECT_EQ(summary_of(s, href), "Original"); });

  refuse = false;
  ASSERT_EQ(other->put(href, vtodo_text("refused-edit", "Theirs")).status / 100, 2);
  with_store([&](Store& s) { edit_summary(s, href, "Mine again"); });
  push_now();
  EXPECT_TRUE(contains(other->get(href).body, "SUMMARY:Theirs"));
  sync_ok();
  with_store([&](Store& s) {
    EXPECT_EQ(summary_of(s, href), "Theirs");
    const auto& conflict = s.conflicts.at(tasks_core::task_key(href));
    ASSERT_TRUE(conflict.local.has_value());
    EXPECT_TRUE(contains(*conflict.local, "SUMMARY:Mine again"));
  });
}

// A run over a 500-task list that did not change costs one collection listing and nothing else.
TEST_P(SyncServerTest, ANoChangeRunOverFiveHundredTasksListsTheCollectionsOnly) {
  std::string calendar = list_a.substr(home_path.size());
  calendar.pop_back();
  const std::string seed = std::string(QUORVEL_TEST_SERVER_SCRIPTS) + "/seed-tasks.sh '" + server.info_file + "' '" +
                           calendar + "' 500 >/dev/null";
  ASSERT_EQ(std::system(seed.c_str()), 0) << seed;

  sync_ok();
  ASSERT_EQ(with_store([](Store& s) { return s.tasks.size(); }), 500u);
  std::size_t downloads = 0;
  for (const auto& request : proxy->requests()) {
    if (request.method == "REPORT" && request.target == list_a) ++downloads;
  }
  EXPECT_EQ(downloads, 5u);  // multigets of a hundred, never the whole list in one request

  proxy->clear_requests();
  sync_ok();
  const auto requests = proxy->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PROPFIND");
  EXPECT_EQ(requests[0].target, home_path);
  EXPECT_EQ(requests[0].header("Depth"), "1");
}

// A list that holds events beside its tasks is listed by its members: its events are never
// stored, and downloaded at most once under each tag; a changed task costs one small download.
TEST_P(SyncServerTest, AListHoldingEventsIsListedByItsMembersAndItsEventsStayOut) {
  other->remove(list_a);
  const auto made =
      other->send("MKCALENDAR", list_a,
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<c:mkcalendar xmlns:d=\"DAV:\" "
                  "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop><d:displayname>Mixed</d:displayname>"
                  "<c:supported-calendar-component-set><c:comp name=\"VTODO\"/><c:comp name=\"VEVENT\"/>"
                  "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>",
                  {"Content-Type: application/xml; charset=utf-8"});
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string task = seeded(list_a, "mixed-task", "A task");
  seeded(list_a, "mixed-other", "Another task");
  const auto put_event = [&](const std::string& uid, const std::string& summary) {
    const std::string href = list_a + uid + ".ics";
    const auto put = other->put(href,
                                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//Tests//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:" +
                                    uid +
                                    "\r\nDTSTAMP:20260101T000000Z\r\n"
                                    "DTSTART:20260105T090000Z\r\nDTEND:20260105T100000Z\r\nSUMMARY:" +
                                    summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(put.status / 100, 2) << put.status << put.body;
    return href;
  };
  put_event("mixed-event-1", "Meeting");
  sync_ok();

  // Lists the requests of one run to the list, with the hrefs each multiget asked for.
  const auto run = [&] {
    proxy->clear_requests();
    sync_ok();
    std::vector<std::string> sent;
    for (const auto& request : proxy->requests()) {
      if (request.target != list_a) continue;
      std::string line = request.method;
      if (request.body.find("calendar-multiget") != std::string::npos) {
        line += " multiget";
        for (const std::string& href : FakeCalDav::multiget_hrefs(request.body)) line += " " + href;
      } else if (request.method == "REPORT") {
        line += " query";
      }
      sent.push_back(line);
    }
    return sent;
  };
  const std::string event_2 = put_event("mixed-event-2", "Lunch");
  const auto second = run();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), "PROPFIND");
  for (const std::string& line : second) EXPECT_NE(line, "REPORT query");

  other_edits(task, "A changed task");
  EXPECT_EQ(run(), (std::vector<std::string>{"PROPFIND", "REPORT multiget " + task}));

  put_event("mixed-event-2", "Lunch moved");
  const auto fourth = run();
  EXPECT_TRUE(fourth == (std::vector<std::string>{"PROPFIND"}) ||
              fourth == (std::vector<std::string>{"PROPFIND", "REPORT multiget " + event_2}))
      << ::testing::PrintToString(fourth);

  with_store([&](Store& s) {
    EXPECT_EQ(s.tasks.size(), 2u);
    EXPECT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(summary_of(s, task), "A changed task");
  });
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncServerTest, ::testing::Values("baikal", "radicale"),
                         [](const auto& info) { return info.param; });

}  // namespace
