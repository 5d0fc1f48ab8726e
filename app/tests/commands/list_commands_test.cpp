// The list commands against a scripted loopback server: what goes on the wire, what the store and
// the pages see, and that every path lets the synchronisation lock go.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.hpp"
#include "commands/list_commands.hpp"
#include "dav/collection_requests.hpp"
#include "scripted_dav.hpp"
#include "store/server_ops.hpp"
#include "store/store.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::EntryState;
using tasks_core::Store;

namespace {

const std::string kWork = "/dav/calendars/alice/work/";
const std::string kHomeList = "/dav/calendars/alice/home/";
// Expected whenever the server cannot be reached; ListErrorMessages shows that a network error
// maps to this text.
const std::string kOffline = "Lists can only be changed while connected to the server";
// The Content-Type that both MKCALENDAR and PROPPATCH requests must carry.
const std::string kXml = "application/xml; charset=utf-8";

// A minimal calendar holding one VTODO whose UID and SUMMARY are both the uid, so each seeded
// entry has distinct content.
std::string vtodo(const std::string& uid) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + uid + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

// Writes an entry straight into the store without going through any command, keyed by task_key of
// its href. A Created entry gets no etag, and every other state gets "\"1\"".
void put(Store& store, const std::string& list, const std::string& uid, EntryState state) {
  tasks_core::Entry entry;
  entry.href = list + uid + ".ics";
  entry.list_id = list;
  entry.ics = vtodo(uid);
  entry.state = state;
  if (state != EntryState::Created) entry.etag = "\"1\"";
  const std::string key = tasks_core::task_key(entry.href);
  store.entries[key] = entry;
  // The entry was written directly, so reindex_entry is run on its key; StoreView counts both
  // entries and tasks.
  tasks_core::reindex_entry(store, key);
}

// Two lists, "Work" with four entries in every state and a conflict, "Home" with one task.
void seed(ScriptedDavFixture& t) {
  // The conflict and the history both belong to edited.ics in Work, and DeleteList checks that
  // they outlive the list.
  t.with_store([](Store& s) {
    tasks_core::add_list(s, kWork, "Work", std::string("#ff0000"));
    tasks_core::add_list(s, kHomeList, "Home", std::nullopt);
    put(s, kWork, "synced", EntryState::Synced);
    put(s, kWork, "edited", EntryState::Modified);
    put(s, kWork, "created", EntryState::Created);
    put(s, kWork, "deleted", EntryState::Deleted);
    put(s, kHomeList, "other", EntryState::Synced);
    s.conflicts[tasks_core::task_key(kWork + "edited.ics")] =
        tasks_core::Conflict{kWork + "edited.ics", kWork, "2026-01-01T00:00:00Z", vtodo("edited"), false, false};
    s.history[tasks_core::task_key(kWork + "edited.ics")] = {
        {"2026-01-01T00:00:00Z", tasks_core::VersionSource::Here, vtodo("edited")}};
  });
}

// What a failed command must leave as it was.
struct StoreView {
  std::uint64_t revision;
  std::vector<tasks_core::TaskList> lists;
  std::size_t entries;
  std::size_t tasks;

  // The defaulted equality compares all four fields, so one EXPECT_EQ shows that a failed command
  // left the revision, the lists and both counts untouched.
  bool operator==(const StoreView&) const = default;
};
StoreView view_of(ScriptedDavFixture& t) {
  return t.with_store([](Store& s) { return StoreView{s.revision, s.lists, s.entries.size(), s.tasks.size()}; });
}

// Builds a 207 reply for the Work collection with one propstat per given status, each naming only
// calendar-color. In the refusal tests, ["424 Failed Dependency", "409 Conflict"] is reported as
// 409.
std::string multistatus(const std::vector<std::string>& statuses) {
  std::string body =
      "<?xml version=\"1.0\"?>\n<d:multistatus xmlns:d=\"DAV:\" xmlns:ic=\"http://apple.com/ns/ical/\">"
      "<d:response><d:href>/dav/calendars/alice/work/</d:href>";
  for (const std::string& status : statuses) {
    body +=
        "<d:propstat><d:prop><ic:calendar-color/></d:prop><d:status>HTTP/1.1 " + status + "</d:status></d:propstat>";
  }
  return body + "</d:response></d:multistatus>";
}

// Every scripted answer carries an XML Content-Type whatever its status; the body defaults to
// empty.
ScriptedReply reply(std::uint16_t status, std::string body = {}) {
  return ScriptedReply::answer(status, {{"Content-Type", "application/xml; charset=utf-8"}}, std::move(body));
}

// The message " nope " shows up trimmed, as "nope", in the error text, in place of the reason
// phrase.
const std::string kNopeError =
    "<?xml version=\"1.0\"?><d:error xmlns:d=\"DAV:\" xmlns:s=\"http://sabredav.org/ns\">"
    "<s:message> nope </s:message></d:error>";

// A failure the server (or its absence) gives a command, and the text the page reads.
struct Failure {
  std::optional<ScriptedReply> answer;  // none: nobody listens
  // The exact CommandReply body the command must return.
  std::string text;
};

// With an answer, every request made to the scripted server gets that reply. With none, the
// fixture signs in against dead_origin, so commands fail with kOffline.
void sign_in_for(ScriptedDavFixture& t, const Failure& failure) {
  if (failure.answer) {
    const ScriptedReply answer = *failure.answer;
    t.answer_with([answer](const ServedRequest&) { return answer; });
    t.sign_in();
  } else {
    t.sign_in(dead_origin());
  }
}

TEST(ListCommandsTest, CreateListMakesTheCollectionUnderTheHomeAndShowsTheList) {
  // Every random byte is 0xAB, so the collection name is fixed. Byte 6 becomes (0xAB & 0x0F) |
  // 0x40 = 0x4B, giving "4bab", and byte 8 keeps 0xAB, since its top bits are already 10.
  tasks_core::ScopedRandom random([](std::uint8_t* out, std::size_t count) {
    std::memset(out, 0xAB, count);
    return true;
  });
  ScriptedDavFixture t;
  t.answer_with([](const ServedRequest&) { return reply(201); });
  t.sign_in();
  const std::uint64_t revision = view_of(t).revision;

  // The name is trimmed but otherwise unchanged: "&" and "<x>" reach mkcalendar_body and the store
  // as written.
  const auto answer = t.call("create_list", R"({"name":"  Groceries & <x> ","color":"#3b82f6"})");
  ASSERT_TRUE(answer && answer->ok) << answer->body;

  // The home path plus the generated UUID plus a closing slash.
  const std::string path = "/dav/calendars/alice/abababab-abab-4bab-abab-abababababab/";
  const auto requests = t.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "MKCALENDAR");
  EXPECT_EQ(requests[0].target, path);
  EXPECT_EQ(requests[0].header("Content-Type"), kXml);
  // MKCALENDAR goes out unconditional, with no Depth or Overwrite header.
  for (const char* header : {"Depth", "If-Match", "If-None-Match", "Overwrite"}) {
    EXPECT_FALSE(requests[0].has_header(header)) << header;
  }
  EXPECT_EQ(requests[0].body, tasks_core::mkcalendar_body("Groceries & <x>", std::string("#3b82f6")));

  // ordered_json keeps key order, so the dump comparison also checks the field order: id, name,
  // color, order, readOnly.
  const auto changes = nlohmann::ordered_json::parse(answer->body);
  EXPECT_EQ(changes["from"], revision);
  EXPECT_EQ(changes["to"], revision + 1);
  EXPECT_EQ(changes["lists"].dump(),
            R"([{"id":")" + path + R"(","name":"Groceries & <x>","color":"#3b82f6","order":null,"readOnly":false}])");
  // The same changes document is broadcast as an event. The event text has a prefix, so parsing
  // starts at its first '{'.
  const auto sent = t.events_named("changes");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(nlohmann::ordered_json::parse(sent[0].substr(sent[0].find('{'))), changes);
  EXPECT_TRUE(t.with_store([](Store& s) { return s.dirty; }));
  // Checked after every command, on success and failure alike, since each command holds the
  // synchronisation lock while it talks to the server.
  EXPECT_TRUE(t.sync_lock_free());
}

// The home is given without its closing slash, yet the new collection lands inside it. With bytes
// of 0x01, byte 6 becomes 0x41 and byte 8 becomes (0x01 & 0x3F) | 0x80 = 0x81, hence "4101" and
// "8101".
TEST(ListCommandsTest, ANewCollectionGoesInsideAHomeWrittenWithoutItsClosingSlash) {
  tasks_core::ScopedRandom random([](std::uint8_t* out, std::size_t count) {
    std::memset(out, 0x01, count);
    return true;
  });
  ScriptedDavFixture t;
  t.answer_with([](const ServedRequest&) { return reply(201); });
  t.sign_in("", "/dav/calendars/alice");
  ASSERT_TRUE(t.call("create_list", R"({"name":"Inside"})")->ok);
  ASSERT_EQ(t.server.request_count(), 1u);
  EXPECT_EQ(t.server.requests()[0].target, "/dav/calendars/alice/01010101-0101-4101-8101-010101010101/");
}

// A null colour leaves the colour out of the request body, and the stored list has no colour.
TEST(ListCommandsTest, CreateListWithoutAColourLeavesTheColourOut) {
  ScriptedDavFixture t;
  t.answer_with([](const ServedRequest&) { return reply(201); });
  t.sign_in();
  const auto answer = t.call("create_list", R"({"name":"Plain","color":null})");
  ASSERT_TRUE(answer && answer->ok) << answer->body;
  ASSERT_EQ(t.server.request_count(), 1u);
  EXPECT_EQ(t.server.requests()[0].body, tasks_core::mkcalendar_body("Plain", std::nullopt));
  const auto lists = t.with_store([](Store& s) { return s.lists; });
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].name, "Plain");
  EXPECT_EQ(lists[0].color, std::nullopt);
}

// A 200 or 204 reply is refused just like 403 and 405, so in these cases creation needs 201. The
// text gives the status with its reason phrase, or the server's message when the body has one.
TEST(ListCommandsTest, CreateListRefusalsChangeNothingAndLetTheLockGo) {
  const Failure failures[] = {
      {reply(200), "The server returned an error (200): OK"},
      {reply(204), "The server returned an error (204): No Content"},
      {reply(403, kNopeError), "The server returned an error (403): nope"},
      {reply(405), "The server returned an error (405): Method Not Allowed"},
      {std::nullopt, kOffline},
  };
  for (const Failure& failure : failures) {
    // A fresh fixture per case, so one failure cannot leak state into the next.
    ScriptedDavFixture t;
    sign_in_for(t, failure);
    const StoreView before = view_of(t);
    EXPECT_EQ(t.call("create_list", R"({"name":"New","color":"#3b82f6"})"), (CommandReply{false, failure.text}));
    EXPECT_EQ(view_of(t), before) << failure.text;
    EXPECT_TRUE(t.events_named("changes").empty()) << failure.text;
    EXPECT_TRUE(t.sync_lock_free()) << failure.text;
  }
}

// Every request here gets 200, including those of sync_now. Its success shows that the refused
// creation released the lock.
TEST(ListCommandsTest, AfterARefusedCreationASynchronisationStillRuns) {
  ScriptedDavFixture t;
  t.answer_with([](const ServedRequest&) { return reply(200); });
  t.sign_in();
  ASSERT_FALSE(t.call("create_list", R"({"name":"New"})")->ok);
  const auto synced = t.call("sync_now");
  ASSERT_TRUE(synced && synced->ok) << synced->body;
}

// Names made only of whitespace, including U+3000, are refused even when signed out, so the name
// is checked before the sign-in.
TEST(ListCommandsTest, TheNameIsTestedBeforeTheSignIn) {
  struct Case {
    bool signed_in;
    std::string arguments;
    std::string text;
  };
  const Case cases[] = {
      {false, R"({"name":" \t\u3000","color":null})", "Give the list a name"},
      {true, R"({"name":"","color":"#3b82f6"})", "Give the list a name"},
      {false, R"({"name":"Groceries"})", "You are not signed in"},
      {false, R"({"id":"/dav/calendars/alice/work/","name":"x"})", "You are not signed in"},
      {false, R"({"id":"/dav/calendars/alice/work/"})", "You are not signed in"},
      // Names too long to show, or holding control characters, are refused before anything is sent.
      {true, R"({"name":")" + std::string(257, 'n') + R"("})", "A list name can have at most 256 characters"},
      {true, R"({"name":")" + std::string(10 * 1024 * 1024, 'n') + R"("})",
       "A list name can have at most 256 characters"},
      {true, R"({"name":"a\u0000b"})", "A list name cannot contain control characters"},
      {true, R"({"id":"/dav/calendars/alice/work/","name":")" + std::string(257, 'n') + R"("})",
       "A list name can have at most 256 characters"},
      {true, R"({"id":"/dav/calendars/alice/work/","name":"tab\tin"})",
       "A list name cannot contain control characters"},
  };
  for (const Case& c : cases) {
    ScriptedDavFixture t;
    seed(t);
    t.answer_with([](const ServedRequest&) { return reply(201); });
    if (c.signed_in) t.sign_in();
    const StoreView before = view_of(t);
    // The command follows from the keys present: no id means create_list, an id without a name
    // means delete_list, and both mean update_list.
    const std::string command = c.arguments.find("\"id\"") == std::string::npos     ? "create_list"
                                : c.arguments.find("\"name\"") == std::string::npos ? "delete_list"
                                                                                    : "update_list";
    EXPECT_EQ(t.call(command, c.arguments), (CommandReply{false, c.text})) << c.arguments.substr(0, 100);
    // No request reached the server, and the store is as it was.
    EXPECT_EQ(t.server.request_count(), 0u);
    EXPECT_EQ(view_of(t), before);
  }
}

// A 207 whose propstats are all 200, a plain 200 and a 204 each count as agreement. The sent body
// uses the trimmed name.
TEST(ListCommandsTest, UpdateListRenamesAndRecoloursOnceTheServerAgrees) {
  for (std::uint16_t status : {207, 200, 204}) {
    ScriptedDavFixture t;
    seed(t);
    t.answer_with([status](const ServedRequest&) {
      return reply(status, status == 207 ? multistatus({"200 OK", "200 OK"}) : "");
    });
    t.sign_in();
    const std::uint64_t revision = view_of(t).revision;

    const auto answer =
        t.call("update_list", R"({"id":")" + kWork + R"(","name":"  Office & <b> ","color":"#10b981"})");
    ASSERT_TRUE(answer && answer->ok) << status << ": " << answer->body;
    const auto requests = t.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PROPPATCH");
    EXPECT_EQ(requests[0].target, kWork);
    EXPECT_EQ(requests[0].header("Content-Type"), kXml);
    EXPECT_FALSE(requests[0].has_header("Depth"));
    EXPECT_EQ(requests[0].body, tasks_core::proppatch_body(std::string("Office & <b>"), std::string("#10b981")));

    const auto lists = t.with_store([](Store& s) { return s.lists; });
    EXPECT_EQ(lists[0].name, "Office & <b>");
    EXPECT_EQ(lists[0].color, "#10b981");
    // Only Work changes; Home, second in order of addition, keeps its name.
    EXPECT_EQ(lists[1].name, "Home");
    EXPECT_EQ(nlohmann::json::parse(answer->body)["to"], revision + 1);
    EXPECT_EQ(t.events_named("changes").size(), 1u);
    EXPECT_TRUE(t.sync_lock_free());
  }
}

// A null name and colour, a whitespace-only name, or no fields at all send nothing. Yet the
// revision still rises by one and a changes event goes out with the lists unchanged. Unlike
// create_list, a blank name here is not an error.
TEST(ListCommandsTest, UpdateListWithNothingToSendStillShowsTheList) {
  for (const std::string& arguments : {R"({"id":")" + kWork + R"(","name":null,"color":null})",
                                       R"({"id":")" + kWork + R"(","name":"  "})", R"({"id":")" + kWork + R"("})"}) {
    ScriptedDavFixture t;
    seed(t);
    t.sign_in();
    const StoreView before = view_of(t);
    const auto answer = t.call("update_list", arguments);
    ASSERT_TRUE(answer && answer->ok) << arguments << ": " << answer->body;
    EXPECT_EQ(t.server.request_count(), 0u) << arguments;
    const StoreView after = view_of(t);
    EXPECT_EQ(after.revision, before.revision + 1);
    EXPECT_EQ(after.lists, before.lists);
    EXPECT_EQ(t.events_named("changes").size(), 1u);
  }
}

// In a 207, a propstat that did not succeed fails the update with its own code and a fixed text,
// with 424 passed over for 409. A 207 whose body is not a multistatus is reported by its root
// element.
TEST(ListCommandsTest, UpdateListRefusalsChangeNothing) {
  const Failure failures[] = {
      {reply(207, multistatus({"200 OK", "403 Forbidden"})),
       "The server returned an error (403): The server refused to change this list"},
      {reply(207, multistatus({"424 Failed Dependency", "409 Conflict"})),
       "The server returned an error (409): The server refused to change this list"},
      {reply(207, multistatus({"507 Insufficient Storage"})),
       "The server returned an error (507): The server refused to change this list"},
      {reply(207, "<html>oops</html>"), "Unexpected server response: expected multistatus, got <html>"},
      {reply(403, kNopeError), "The server returned an error (403): nope"},
      {reply(500), "The server returned an error (500): Internal Server Error"},
      {std::nullopt, kOffline},
  };
  for (const Failure& failure : failures) {
    ScriptedDavFixture t;
    seed(t);
    sign_in_for(t, failure);
    const StoreView before = view_of(t);
    EXPECT_EQ(t.call("update_list", R"({"id":")" + kWork + R"(","name":"Office","color":"#10b981"})"),
              (CommandReply{false, failure.text}));
    EXPECT_EQ(view_of(t), before) << failure.text;
    EXPECT_TRUE(t.events_named("changes").empty()) << failure.text;
    EXPECT_TRUE(t.sync_lock_free()) << failure.text;
  }
}

// The id must name a stored list as written: Work without its closing slash, the home itself, a
// sibling collection, relative paths and a foreign URL are all refused before any request.
TEST(ListCommandsTest, AnIdThatNamesNoStoredListIsRefusedBeforeAnyRequest) {
  const std::string ids[] = {"",
                             ".",
                             "./",
                             "..",
                             "../",
                             "/dav/calendars/alice/",
                             "/dav/calendars/alice/events/",
                             "/dav/calendars/alice/worx/",
                             "/dav/calendars/alice/work",
                             "https://elsewhere.example/x/"};
  for (const std::string& id : ids) {
    for (const std::string command : {"update_list", "delete_list"}) {
      ScriptedDavFixture t;
      seed(t);
      t.answer_with([](const ServedRequest&) { return reply(204); });
      t.sign_in();
      const StoreView before = view_of(t);
      // json(id).dump() quotes and escapes the id, so even "" and "." arrive as JSON strings.
      const std::string arguments = command == "update_list"
                                        ? R"({"id":)" + nlohmann::json(id).dump() + R"(,"name":"X","color":"#000000"})"
                                        : R"({"id":)" + nlohmann::json(id).dump() + "}";
      EXPECT_EQ(t.call(command, arguments), (CommandReply{false, "This list no longer exists"}))
          << command << " " << id;
      EXPECT_EQ(t.server.request_count(), 0u) << command << " " << id;
      EXPECT_EQ(view_of(t), before);
      EXPECT_TRUE(t.events_named("changes").empty());
      EXPECT_TRUE(t.sync_lock_free());
    }
  }
}

// 204, 200 and 404 all count as the collection being gone. A 404 is accepted, so a collection
// already removed on the server still clears locally.
TEST(ListCommandsTest, DeleteListDropsTheListAndAllItsEntriesOnceTheCollectionIsGone) {
  for (std::uint16_t status : {204, 200, 404}) {
    ScriptedDavFixture t;
    seed(t);
    t.answer_with([status](const ServedRequest&) { return reply(status); });
    t.sign_in();
    const std::uint64_t revision = view_of(t).revision;

    const auto answer = t.call("delete_list", R"({"id":")" + kWork + R"("})");
    ASSERT_TRUE(answer && answer->ok) << status << ": " << answer->body;
    const auto requests = t.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].target, kWork);
    EXPECT_EQ(requests[0].body, "");
    for (const char* header : {"If-Match", "If-None-Match", "Depth", "Content-Type"}) {
      EXPECT_FALSE(requests[0].has_header(header)) << header;
    }

    t.with_store([&](Store& s) {
      ASSERT_EQ(s.lists.size(), 1u);
      EXPECT_EQ(s.lists[0].id, kHomeList);
      // Every entry of the list goes, the unpushed ones too; nothing is left to push.
      ASSERT_EQ(s.entries.size(), 1u);
      EXPECT_EQ(s.entries.begin()->second.list_id, kHomeList);
      EXPECT_EQ(s.tasks.size(), 1u);
      EXPECT_EQ(tasks_core::pending_count(s), 0u);
      // Conflicts and history stay.
      EXPECT_EQ(s.conflicts.size(), 1u);
      EXPECT_EQ(s.history.size(), 1u);
      EXPECT_EQ(s.revision, revision + 1);
    });
    EXPECT_EQ(t.events_named("changes").size(), 1u);
    EXPECT_TRUE(t.sync_lock_free());
  }
}

// Any of these leaves the list, its entries, the revision and the lock as they were.
TEST(ListCommandsTest, DeleteListRefusalsChangeNothing) {
  const Failure failures[] = {
      {reply(403, kNopeError), "The server returned an error (403): nope"},
      {reply(412), "The server returned an error (412): Precondition Failed"},
      {reply(500), "The server returned an error (500): Internal Server Error"},
      {std::nullopt, kOffline},
  };
  for (const Failure& failure : failures) {
    ScriptedDavFixture t;
    seed(t);
    sign_in_for(t, failure);
    const StoreView before = view_of(t);
    EXPECT_EQ(t.call("delete_list", R"({"id":")" + kWork + R"("})"), (CommandReply{false, failure.text}));
    EXPECT_EQ(view_of(t), before) << failure.text;
    EXPECT_TRUE(t.events_named("changes").empty()) << failure.text;
    EXPECT_TRUE(t.sync_lock_free()) << failure.text;
  }
}

// The three error kinds map to the texts the list pages read: a network error gives the offline
// text, an auth error gives the credentials text, and an HTTP error gives the status with its
// reason.
TEST(ListCommandsTest, ListErrorMessages) {
  using tasks_core::CoreError;
  EXPECT_EQ(commands::list_error_message(CoreError::network("timed out")), kOffline);
  EXPECT_EQ(commands::list_error_message(CoreError::auth()), "The server rejected the username or password");
  EXPECT_EQ(commands::list_error_message(CoreError::http(409, "Conflict")),
            "The server returned an error (409): Conflict");
}

}  // namespace
