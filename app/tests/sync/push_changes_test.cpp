// The push against a CalDAV server in memory: order and preconditions of the requests, edits made
// while a request is under way, conflicts, refused changes, temporary failures and moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fake_caldav.hpp"
#include "push_fixture.hpp"
#include "store/conflicts.hpp"
#include "store/server_ops.hpp"
#include "sync/push_changes.hpp"
#include "sync_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::CoreError;
using tasks_core::EntryState;
using tasks_core::Store;

namespace {

TEST_F(PushChangesTest, SendsDeletionsThenEditsThenCreationsUnderPreconditions) {
  const std::string a = seed(work, "a", "A");
  const std::string b = seed(work, "b", "B");
  const std::string a_tag = server.object(a)->etag;
  const std::string b_tag = server.object(b)->etag;
  const std::string fresh = with_store([&](Store& s) {
    const std::string href = add_local(s, work, "New");
    edit_summary(s, a, "A2");
    delete_local(s, b);
    return href;
  });
  server.clear_requests();

  ASSERT_TRUE(push().ok());

  // The object to delete is looked at first.
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET " + b, "DELETE " + b, "PUT " + a, "PUT " + fresh}));
  const auto requests = server.requests();
  EXPECT_EQ(requests[1].header("If-Match"), b_tag);
  EXPECT_EQ(requests[2].header("If-Match"), a_tag);
  EXPECT_EQ(requests[3].header("If-None-Match"), "*");
  EXPECT_FALSE(requests[3].has_header("If-Match"));
  EXPECT_EQ(requests[2].header("Content-Type"), "text/calendar; charset=utf-8");

  EXPECT_FALSE(server.object(b));
  EXPECT_NE(server.object(a)->ics.find("SUMMARY:A2"), std::string::npos);
  EXPECT_NE(server.object(fresh)->ics.find("SUMMARY:New"), std::string::npos);
  with_store([&](Store& s) {
    EXPECT_EQ(entry_of(s, b), nullptr);
    EXPECT_EQ(entry_of(s, a)->state, EntryState::Synced);
    EXPECT_EQ(entry_of(s, a)->etag, server.object(a)->etag);
    EXPECT_EQ(entry_of(s, fresh)->etag, server.object(fresh)->etag);
    EXPECT_FALSE(s.tasks.find(tasks_core::task_key(fresh))->pending);
    // Written to, the list is listed again by the next run.
    EXPECT_FALSE(list_of(s, work)->ctag.has_value());
  });
  EXPECT_EQ(pending(), 0u);
  EXPECT_TRUE(notices.empty());
}

TEST_F(PushChangesTest, NothingPendingSendsNothing) {
  seed(work, "a", "A");
  server.clear_requests();
  ASSERT_TRUE(push().ok());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(PushChangesTest, AnEditMadeWhileItsRequestIsUnderWayIsSentAgainWithTheNewTag) {
  const std::string a = seed(work, "a", "A");
  with_store([&](Store& s) { edit_summary(s, a, "A2"); });
  bool edited = false;
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PUT" && !edited) {
      edited = true;
      with_store([&](Store& s) { edit_summary(s, a, "A3"); });
    }
    return std::nullopt;
  });
  server.clear_requests();

  ASSERT_TRUE(push().ok());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].body.find("SUMMARY:A2"), std::string::npos);
  EXPECT_NE(requests[1].body.find("SUMMARY:A3"), std::string::npos);
  EXPECT_NE(requests[1].header("If-Match"), requests[0].header("If-Match"));
  EXPECT_NE(server.object(a)->ics.find("SUMMARY:A3"), std::string::npos);
  with_store([&](Store& s) {
    EXPECT_EQ(entry_of(s, a)->state, EntryState::Synced);
    EXPECT_EQ(entry_of(s, a)->etag, server.object(a)->etag);
  });
}

// A change made elsewhere first: the local edit or deletion becomes a conflict, never an overwrite.
// The server's copy is fetched at once: the task shows it under its tag and the conflict holds the
// local side, shown straight away. A later edit joins the user's side of an edit's conflict, and
// nothing is sent until the user chooses; beside a deletion's conflict (the user's side is the
// deletion) it builds on the server's version, under its tag.
TEST_F(PushChangesTest, AChangeMadeElsewhereFirstMakesAConflictShownAtOnce) {
  for (const bool deletion : {false, true}) {
    SCOPED_TRACE(deletion ? "deletion" : "edit");
    const std::string uid = deletion ? "d" : "e";
    const std::string href = seed(work, uid, "Original");
    server.put(href, vtodo_text(uid, "Theirs"));
    const std::string their_tag = server.object(href)->etag;
    with_store([&](Store& s) {
      if (deletion) {
        delete_local(s, href);
      } else {
        edit_summary(s, href, "Mine");
      }
    });
    server.clear_requests();

    ASSERT_TRUE(push().ok());

    // A deletion looks at the object first, and is not sent once it is found changed.
    const std::vector<std::string> expected =
        deletion ? std::vector<std::string>{"GET " + href} : std::vector<std::string>{"PUT " + href, "GET " + href};
    EXPECT_EQ(sent(), expected);
    EXPECT_NE(server.object(href)->ics.find("SUMMARY:Theirs"), std::string::npos);
    with_store([&](Store& s) {
      const auto* entry = entry_of(s, href);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->state, EntryState::Synced);
      EXPECT_EQ(entry->etag, their_tag);
      EXPECT_EQ(summary_of(s, href), "Theirs");
      const auto& conflict = s.conflicts.at(tasks_core::task_key(href));
      EXPECT_FALSE(conflict.awaiting);
      EXPECT_EQ(conflict.local.has_value(), !deletion);
      EXPECT_EQ(tasks_core::conflict_views(s).size(), 1u);
      edit_summary(s, href, "Mine again");
    });
    server.clear_requests();
    ASSERT_TRUE(push().ok());
    if (deletion) {
      ASSERT_EQ(server.requests().size(), 1u);
      EXPECT_EQ(server.requests()[0].header("If-Match"), their_tag);
      EXPECT_NE(server.object(href)->ics.find("SUMMARY:Mine again"), std::string::npos);
    } else {
      EXPECT_TRUE(server.requests().empty());
      EXPECT_NE(server.object(href)->ics.find("SUMMARY:Theirs"), std::string::npos);
      with_store([&](Store& s) {
        const auto& conflict = s.conflicts.at(tasks_core::task_key(href));
        ASSERT_TRUE(conflict.local.has_value());
        EXPECT_NE(conflict.local->find("SUMMARY:Mine again"), std::string::npos);
        EXPECT_EQ(summary_of(s, href), "Theirs");
      });
    }
    EXPECT_TRUE(notices.empty());
    with_store([&](Store& s) { s.conflicts.clear(); });
  }
}

// A deletion refused because the object changed elsewhere (after the push looked at it), while
// here the task was restored and edited before the answer came: the conflict keeps the local text,
// so that keeping "mine" keeps the edited task instead of deleting it.
TEST_F(PushChangesTest, ATaskRestoredAndEditedWhileItsDeletionIsRefusedKeepsItsTextInTheConflict) {
  const std::string href = seed(work, "r", "Original");
  const std::uint64_t token = with_store([&](Store& s) {
    auto deleted = tasks_core::tombstone_tasks(s, {href});
    EXPECT_TRUE(deleted.ok());
    return deleted.ok() ? *deleted : 0;
  });
  bool restored = false;
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "DELETE" && !restored) {
      restored = true;
      server.put(href, vtodo_text("r", "Theirs"));
      with_store([&](Store& s) {
        EXPECT_TRUE(tasks_core::restore_deleted(s, token).ok());
        edit_summary(s, href, "Mine");
      });
    }
    return std::nullopt;
  });

  ASSERT_TRUE(push().ok());

  with_store([&](Store& s) {
    const auto& conflict = s.conflicts.at(tasks_core::task_key(href));
    ASSERT_TRUE(conflict.local.has_value());
    EXPECT_NE(conflict.local->find("SUMMARY:Mine"), std::string::npos);
    EXPECT_FALSE(conflict.remote_deleted);
    EXPECT_FALSE(conflict.awaiting);
    EXPECT_EQ(summary_of(s, href), "Theirs");
  });
}

TEST_F(PushChangesTest, ARefusedChangeIsGivenUpWithANoticeAndTheServersCopyComesBack) {
  const std::string edited = seed(work, "e", "Edited");
  const std::string deleted = seed(work, "d", "Deleted");
  const std::string edited_tag = server.object(edited)->etag;
  const std::string fresh = with_store([&](Store& s) {
    edit_summary(s, edited, "Edited here");
    delete_local(s, deleted);
    return add_local(s, work, "New");
  });
  server.set_override([](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PUT" || request.method == "DELETE") return ScriptedReply::answer(403);
    return std::nullopt;
  });

  ASSERT_TRUE(push().ok());

  const std::string reason = ": The server returned an error (403): Forbidden";
  EXPECT_EQ(notices, (std::vector<std::string>{"\u201CDeleted\u201D could not be saved" + reason,
                                               "\u201CEdited here\u201D could not be saved" + reason,
                                               "\u201CNew\u201D could not be saved" + reason}));
  with_store([&](Store& s) {
    EXPECT_EQ(entry_of(s, fresh), nullptr);
    EXPECT_EQ(summary_of(s, edited), "Edited");  // the server's copy, fetched at once
    EXPECT_EQ(entry_of(s, edited)->etag, edited_tag);
    EXPECT_EQ(entry_of(s, edited)->state, EntryState::Synced);
    EXPECT_EQ(summary_of(s, deleted), "Deleted");
    EXPECT_EQ(entry_of(s, deleted)->state, EntryState::Synced);
    EXPECT_EQ(tasks_core::pending_count(s), 0u);
    EXPECT_TRUE(s.conflicts.empty());
  });
}

struct CopyFetchFailure {
  const char* name;
  ScriptedReply reply;                   // the answer to the fetch of the server's copy
  std::optional<CoreError::Kind> stops;  // none: the refusal completes at once, without the copy
};
void PrintTo(const CopyFetchFailure& row, std::ostream* out) { *out << row.name; }

class PushCopyFetchFailureTest : public PushChangesTest, public ::testing::WithParamInterface<CopyFetchFailure> {};

// A refused edit or deletion is given up only with the server's copy in hand. While that copy
// cannot be fetched, the change stays pending as it was, unannounced, and the push stops; the next
// push is refused again and, with the copy fetched, completes the refusal.
TEST_P(PushCopyFetchFailureTest, KeepsTheRefusedChangePendingUntilTheServersCopyIsFetched) {
  const CopyFetchFailure& row = GetParam();
  for (const bool deletion : {false, true}) {
    SCOPED_TRACE(deletion ? "deletion" : "edit");
    notices.clear();
    const std::string uid = deletion ? "d" : "e";
    const std::string href = seed(work, uid, "Original");
    const std::string tag = server.object(href)->etag;
    with_store([&](Store& s) {
      if (deletion) {
        delete_local(s, href);
      } else {
        edit_summary(s, href, "Mine");
      }
    });
    const auto before = with_store([&](Store& s) { return *entry_of(s, href); });
    bool fetch_fails = true;
    server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
      if (request.method == "PUT" || request.method == "DELETE") return ScriptedReply::answer(403);
      if (request.method == "REPORT" && fetch_fails) return row.reply;
      return std::nullopt;
    });
    const std::vector<std::string> refused{"\u201C" + std::string(deletion ? "Original" : "Mine") +
                                           "\u201D could not be saved: The server returned an error (403): Forbidden"};

    const auto first = push();

    if (row.stops) {
      ASSERT_FALSE(first.ok());
      EXPECT_EQ(first.error().kind, *row.stops);
      EXPECT_TRUE(notices.empty());
      with_store([&](Store& s) { EXPECT_EQ(*entry_of(s, href), before); });
      EXPECT_EQ(pending(), 1u);

      fetch_fails = false;
      ASSERT_TRUE(push().ok());
      EXPECT_EQ(notices, refused);
      with_store([&](Store& s) {
        EXPECT_EQ(summary_of(s, href), "Original");  // the server's text
        EXPECT_EQ(entry_of(s, href)->etag, tag);
        EXPECT_EQ(entry_of(s, href)->state, EntryState::Synced);
      });
    } else {
      ASSERT_TRUE(first.ok());
      EXPECT_EQ(notices, refused);
      with_store([&](Store& s) {
        EXPECT_EQ(entry_of(s, href)->etag, tag);
        EXPECT_EQ(entry_of(s, href)->state, EntryState::Synced);
      });
    }
    EXPECT_EQ(pending(), 0u);
    server.set_override(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PushCopyFetchFailureTest,
    ::testing::Values(CopyFetchFailure{"Unavailable", ScriptedReply::answer(503), CoreError::Kind::Http},
                      CopyFetchFailure{"InternalError", ScriptedReply::answer(500), CoreError::Kind::Http},
                      CopyFetchFailure{"TooManyRequests", ScriptedReply::answer(429), CoreError::Kind::Http},
                      CopyFetchFailure{"ConnectionDropped", ScriptedReply::with(ScriptedReply::Action::Close),
                                       CoreError::Kind::Network},
                      CopyFetchFailure{"BodyCutShort", ScriptedReply::with(ScriptedReply::Action::Truncate, "x"),
                                       CoreError::Kind::Unexpected},
                      CopyFetchFailure{"CredentialsRefused",
                                       ScriptedReply::answer(401, {{"WWW-Authenticate", "Basic realm=\"x\""}}),
                                       CoreError::Kind::Auth},
                      CopyFetchFailure{"ListGone", ScriptedReply::answer(404), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct TemporaryFailure {
  const char* name;
  ScriptedReply reply;
  CoreError::Kind kind;
  bool outcome_unknown = true;  // the write may have gone through: its object is looked at
};
void PrintTo(const TemporaryFailure& row, std::ostream* out) { *out << row.name; }

class PushTemporaryFailureTest : public PushChangesTest, public ::testing::WithParamInterface<TemporaryFailure> {};

// Nothing is given up while the server is down, busy or unreachable; it all lands once it is back.
TEST_P(PushTemporaryFailureTest, KeepsEveryChangePendingUntilTheServerRecovers) {
  const std::string a = seed(work, "a", "A");
  const std::string b = seed(work, "b", "B");
  const std::string fresh = with_store([&](Store& s) {
    edit_summary(s, a, "A2");
    delete_local(s, b);
    return add_local(s, work, "Made offline");
  });
  const auto before = with_store([](Store& s) { return s.entries; });
  // The look at the object to delete is answered; every request after it fails.
  bool looked = false;
  server.set_override([&](const ServedRequest&) -> std::optional<ScriptedReply> {
    if (!std::exchange(looked, true)) return std::nullopt;
    return GetParam().reply;
  });

  const auto outcome = push();

  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().kind, GetParam().kind);
  // The push stopped at the first failure: at once when the server took nothing (503), else once a
  // look at the server's copy failed as well.
  // (libcurl sends a request again, once, when a reused connection closes before any answer.)
  const std::vector<std::string> requests = sent();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0], "GET " + b);
  EXPECT_EQ(requests[1], "DELETE " + b);
  EXPECT_EQ(requests.back(), (GetParam().outcome_unknown ? "GET " : "DELETE ") + b);
  EXPECT_LE(requests.size(), GetParam().outcome_unknown ? 5u : 3u);
  for (const std::string& request : requests) EXPECT_TRUE(request == "GET " + b || request == "DELETE " + b) << request;
  EXPECT_TRUE(notices.empty());
  with_store([&](Store& s) { EXPECT_EQ(s.entries, before); });

  server.set_override(nullptr);
  ASSERT_TRUE(push().ok());
  EXPECT_EQ(pending(), 0u);
  EXPECT_FALSE(server.object(b));
  EXPECT_NE(server.object(a)->ics.find("SUMMARY:A2"), std::string::npos);
  EXPECT_NE(server.object(fresh)->ics.find("SUMMARY:Made offline"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PushTemporaryFailureTest,
    ::testing::Values(TemporaryFailure{"InternalError", ScriptedReply::answer(500), CoreError::Kind::Http},
                      TemporaryFailure{"BadGateway", ScriptedReply::answer(502), CoreError::Kind::Http},
                      TemporaryFailure{"Unavailable", ScriptedReply::answer(503), CoreError::Kind::Http, false},
                      TemporaryFailure{"GatewayTimeout", ScriptedReply::answer(504), CoreError::Kind::Http},
                      TemporaryFailure{"RequestTimeout", ScriptedReply::answer(408), CoreError::Kind::Http},
                      TemporaryFailure{"TooManyRequests", ScriptedReply::answer(429), CoreError::Kind::Http},
                      TemporaryFailure{"ConnectionDropped", ScriptedReply::with(ScriptedReply::Action::Close),
                                       CoreError::Kind::Network},
                      TemporaryFailure{"BodyCutShort", ScriptedReply::with(ScriptedReply::Action::Truncate, "x"),
                                       CoreError::Kind::Unexpected}),
    [](const auto& info) { return std::string(info.param.name); });

// Over TLS, a certificate that is not trusted fails the push with the transport's TLS kind and a
// connection dropped after the handshake as a network failure; in both the change stays pending.
TEST(PushOverTls, TlsFailuresKeepTheChangePending) {
  for (const bool accept_invalid_certs : {false, true}) {
    SCOPED_TRACE(accept_invalid_certs ? "dropped connection" : "untrusted certificate");
    ScriptedHttpServer tls_server(
        [](const ServedRequest&) { return ScriptedReply::with(ScriptedReply::Action::Close); }, true);
    auto home_url = tasks_core::Url::parse(tls_server.url(FakeCalDav::kHome));
    auto client = tasks_core::build_http_client(*home_url, {"alice", "secret"}, accept_invalid_certs);
    ASSERT_TRUE(client.ok());
    Guarded<Store> store;
    const std::string list = std::string(FakeCalDav::kHome) + "work/";
    std::string href;
    {
      auto s = store.lock();
      *s = store_with_lists({list});
      href = add_local(*s, list, "Offline");
    }
    std::vector<std::string> notices;
    PushMemory memory;

    const auto outcome = push_changes(store, **client, *home_url, notices, memory);

    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, accept_invalid_certs ? CoreError::Kind::Network : CoreError::Kind::Tls);
    EXPECT_TRUE(notices.empty());
    auto s = store.lock();
    ASSERT_NE(entry_of(*s, href), nullptr);
    EXPECT_EQ(entry_of(*s, href)->state, EntryState::Created);
  }
}

struct GoneRow {
  const char* name;
  int kind;  // 0: new task, 1: edited task, 2: deleted task
  bool conflict;
  std::vector<std::string> notices;
};
void PrintTo(const GoneRow& row, std::ostream* out) { *out << row.name; }

class PushGoneTest : public PushChangesTest, public ::testing::WithParamInterface<GoneRow> {};

TEST_P(PushGoneTest, AnObjectOrListGoneFromTheServerSettlesTheChange) {
  const GoneRow& row = GetParam();
  const std::string href = with_store([&](Store& s) {
    if (row.kind == 0) return add_local(s, work, "Lost list");
    const std::string seeded = seed_task(server, s, work, "g", "Lost list");
    if (row.kind == 1) edit_summary(s, seeded, "Lost list");
    if (row.kind == 2) delete_local(s, seeded);
    return seeded;
  });
  server.set_override([](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PUT" || request.method == "DELETE") return ScriptedReply::answer(404);
    return std::nullopt;
  });

  ASSERT_TRUE(push().ok());

  EXPECT_EQ(notices, row.notices);
  with_store([&](Store& s) {
    EXPECT_EQ(entry_of(s, href), nullptr);
    auto conflict = s.conflicts.find(tasks_core::task_key(href));
    ASSERT_EQ(conflict != s.conflicts.end(), row.conflict);
    if (row.conflict) {
      EXPECT_TRUE(conflict->second.remote_deleted);
      EXPECT_NE(conflict->second.local->find("SUMMARY:Lost list"), std::string::npos);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PushGoneTest,
    ::testing::Values(
        GoneRow{"NewTask", 0, false, {"\u201CLost list\u201D could not be saved because its list no longer exists."}},
        GoneRow{"EditedTask", 1, true, {}}, GoneRow{"DeletedTask", 2, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The server never had the task: nothing is sent, and nothing is left pending.
TEST_F(PushChangesTest, ATaskCreatedAndDeletedBeforeThePushNeedsNoRequest) {
  with_store([&](Store& s) {
    const std::string made = add_local(s, work, "Brief");
    delete_local(s, made);
  });
  ASSERT_TRUE(push().ok());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(pending(), 0u);
  with_store([&](Store& s) { EXPECT_TRUE(s.entries.empty()); });
}

// A move deletes the old object first; when the new list then refuses the object, the task must
// not vanish on both sides: it stays pending, with a notice, in this push and in later ones.
TEST_F(PushChangesTest, ARefusedCreationOfAMovedTaskStaysPending) {
  const std::string old_href = seed(work, "m", "Moved");
  with_store([&](Store& s) { ASSERT_TRUE(tasks_core::move_subtree(s, old_href, home).ok()); });
  const std::string new_href = home + "m.ics";
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PUT" && request.target.rfind(home, 0) == 0) return ScriptedReply::answer(403);
    return std::nullopt;
  });
  const std::string held =
      "\u201CMoved\u201D could not be saved in its new list: The server returned an error "
      "(403): Forbidden. It stays there and will be sent again.";

  ASSERT_TRUE(push().ok());
  // The old copy is looked at before its deletion, and before the new object is created, its list
  // is searched for a copy of the task.
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET " + old_href, "DELETE " + old_href, "REPORT all " + home,
                                              "PUT " + new_href}));
  EXPECT_FALSE(server.object(old_href));
  EXPECT_EQ(notices, std::vector<std::string>{held});
  with_store([&](Store& s) { EXPECT_EQ(entry_of(s, new_href)->state, EntryState::Created); });

  // A later push still knows it as a move, though the deletion is long done.
  notices.clear();
  ASSERT_TRUE(push().ok());
  EXPECT_EQ(notices, std::vector<std::string>{held});
  with_store([&](Store& s) { EXPECT_EQ(entry_of(s, new_href)->state, EntryState::Created); });

  server.set_override(nullptr);
  notices.clear();
  ASSERT_TRUE(push().ok());
  EXPECT_TRUE(notices.empty());
  EXPECT_NE(server.object(new_href)->ics.find("SUMMARY:Moved"), std::string::npos);
  EXPECT_TRUE(memory.moved_uids.empty());
  EXPECT_EQ(pending(), 0u);
}

TEST_F(PushChangesTest, AnHrefThatCannotBeResolvedEndsThePush) {
  with_store([&](Store& s) { tasks_core::put_local_entry(s, "http://[broken/x.ics", work, vtodo_text("x", "X")); });
  const auto outcome = push();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().kind, CoreError::Kind::Unexpected);
  EXPECT_EQ(tasks_core::core_error_message(outcome.error())
                .rfind("Unexpected server response: invalid href "
                       "http://[broken/x.ics: ",
                       0),
            0u);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(pending(), 1u);
}

TEST_F(PushChangesTest, StopsAfterFivePassesWithTheChangeStillPending) {
  const std::string a = seed(work, "a", "A");
  with_store([&](Store& s) { edit_summary(s, a, "Edit 0"); });
  int puts = 0;
  server.set_override([&](const ServedRequest& request) -> std::optional<ScriptedReply> {
    if (request.method == "PUT") {
      ++puts;
      with_store([&](Store& s) { edit_summary(s, a, "Edit " + std::to_string(puts)); });
    }
    return std::nullopt;
  });
  ASSERT_TRUE(push().ok());
  EXPECT_EQ(puts, kMaxPushPasses);
  with_store([&](Store& s) { EXPECT_EQ(entry_of(s, a)->state, EntryState::Modified); });
}

}  // namespace
