// The list commands through quorvel-headless against each real test server: the collection made,
// renamed, recoloured and deleted on the server, the store following only what the server accepted,
// and ids that name no list refused before any request.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "dav/request_bodies.hpp"
#include "dav/xml.hpp"
#include "headless_server.hpp"

namespace quorvel::test {
namespace {

// What a plain PROPFIND of the collection reads back.
struct Collection {
  // The PROPFIND's HTTP status; the other fields are filled only when it is 207 and the body
  // parses to responses.
  long status = 0;
  std::optional<std::string> name;
  std::optional<std::string> color;
  // The name attribute of each child of supported-calendar-component-set, e.g. {"VTODO"} for a
  // task list.
  std::vector<std::string> components;
};

// A Depth 0 PROPFIND for the display name, the Apple calendar-color and the component set; any
// answer other than 207 returns only its status, which is how a deleted collection shows as 404.
Collection read_back(const OtherClient& other, const std::string& path) {
  const auto reply =
      other.send("PROPFIND", path,
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:propfind xmlns:d=\"DAV:\" "
                 "xmlns:c=\"urn:ietf:params:xml:ns:caldav\" xmlns:ic=\"http://apple.com/ns/ical/\"><d:prop>"
                 "<d:displayname/><ic:calendar-color/><c:supported-calendar-component-set/></d:prop></d:propfind>",
                 {"Depth: 0", "Content-Type: application/xml; charset=utf-8"});
  Collection out;
  out.status = reply.status;
  if (reply.status != 207) return out;
  auto responses = tasks_core::parse_multistatus(reply.body);
  // EXPECT rather than ASSERT, since an ASSERT cannot return from a function with a value; a Depth
  // 0 reply should hold the collection's own response alone.
  EXPECT_TRUE(responses.ok() && responses->size() == 1) << reply.body;
  if (!responses.ok() || responses->empty()) return out;
  const auto& props = responses->front().props;
  out.name = tasks_core::child_text(props, tasks_core::kDavNamespace, "displayname");
  out.color = tasks_core::child_text(props, tasks_core::kAppleIcalNamespace, "calendar-color");
  if (const auto* set =
          tasks_core::child_element(props, tasks_core::kCalDavNamespace, "supported-calendar-component-set")) {
    for (const auto& comp : set->children) {
      for (const auto& [name, value] : comp.attributes) {
        if (name == "name") out.components.push_back(value);
      }
    }
  }
  return out;
}

// Points into `snapshot`, so the result lives only as long as it does; nullptr when no list
// carries exactly that name.
const Json* list_named(const Json& snapshot, const std::string& name) {
  for (const Json& list : snapshot["lists"]) {
    if (list["name"] == name) return &list;
  }
  return nullptr;
}

std::size_t tasks_in(const Json& snapshot, const std::string& list_id) {
  return static_cast<std::size_t>(std::count_if(snapshot["tasks"].begin(), snapshot["tasks"].end(),
                                                [&](const Json& task) { return task["listId"] == list_id; }));
}

// A minimal task object; `uid` is made unique per test by the caller appending the list id.
std::string vtodo(const std::string& uid, const std::string& summary) {
  return vcalendar("BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary +
                   "\r\nEND:VTODO\r\n");
}

// Turns the stored object of `href` in the cache file into an edit made here and not yet pushed.
void edit_in_cache(const std::filesystem::path& cache, const std::string& href, const std::string& summary) {
  Json file = Json::parse(tasks_core::read_file_text(cache));
  bool found = false;
  // Every entry with a matching href is edited, not only the first.
  for (auto& [key, entry] : file["entries"].items()) {
    if (entry["href"] != href) continue;
    std::string ics = entry["ics"];
    const auto at = ics.find("SUMMARY:");
    // Replaces from "SUMMARY:" up to the next CRLF, so "SUMMARY:Bread" becomes "SUMMARY:Bread,
    // edited here" and the line end stays.
    ics.replace(at, ics.find("\r\n", at) - at, "SUMMARY:" + summary);
    entry["ics"] = ics;
    // The "modified" state is what the snapshot counts as pending, hence pending 1 after restart.
    entry["state"] = "modified";
    found = true;
  }
  // Fails before writing, so an unknown href leaves the cache file untouched.
  ASSERT_TRUE(found) << href;
  // Must run while the program is stopped: it reads the file at start, and its exit hook writes
  // the cache.
  std::ofstream(cache, std::ios::binary | std::ios::trunc) << file.dump(2);
}

class HeadlessListsServerTest : public HeadlessServerTest {};

TEST_P(HeadlessListsServerTest, ListsChangeOnTheServerFirstAndTheStoreFollows) {
  // Create: the collection as the server stores it, the list as the page sees it.
  std::vector<std::string> before;
  // Spaces around the name, an ampersand and angle brackets check trimming and XML escaping;
  // `before` collects the lines read before the answer, one of which must already be a changes
  // event holding the new list.
  const Json created =
      result_of(driver->call("create_list", R"({"name":"  Groceries & <x> ","color":"#3b82f6"})", "main", &before));
  const Json* list = list_named(created, "Groceries & <x>");
  ASSERT_NE(list, nullptr) << created.dump();
  const std::string id = (*list)["id"];
  EXPECT_EQ((*list)["color"], "#3b82f6");
  // The id is a version-4 UUID collection directly under the home, with its trailing slash.
  EXPECT_TRUE(
      std::regex_match(id, std::regex(home + "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/")))
      << id;
  EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const std::string& text) {
    const Json line = Json::parse(text);
    return line.contains("event") && line["event"] == "changes" && list_named(line["payload"], "Groceries & <x>");
  }));
  Collection made = read_back(*other, id);
  EXPECT_EQ(made.status, 207);
  EXPECT_EQ(made.name, "Groceries & <x>");
  // The server stores the colour upper-cased with an opaque alpha, so "#3b82f6" reads back as
  // "#3B82F6FF".
  EXPECT_EQ(made.color, "#3B82F6FF");
  EXPECT_EQ(made.components, std::vector<std::string>{"VTODO"});

  // Rename and recolour.
  const Json updated =
      result_of(driver->call("update_list", Json{{"id", id}, {"name", " Errands "}, {"color", "#10b981"}}.dump()));
  ASSERT_NE(list_named(updated, "Errands"), nullptr) << updated.dump();
  EXPECT_EQ((*list_named(updated, "Errands"))["color"], "#10b981");
  made = read_back(*other, id);
  EXPECT_EQ(made.name, "Errands");
  EXPECT_EQ(made.color, "#10B981FF");

  // Two tasks arrive from elsewhere; one of them is then edited here and not pushed.
  ASSERT_EQ(other->put(id + "milk.ics", vtodo("milk-" + id, "Milk")).status, 201);
  ASSERT_EQ(other->put(id + "bread.ics", vtodo("bread-" + id, "Bread")).status, 201);
  const Json synced = result_of(driver->call("sync_now"));
  ASSERT_TRUE(synced["error"].is_null()) << synced.dump();
  EXPECT_EQ(tasks_in(synced["changes"], id), 2u);
  // Stop, edit the saved cache, then start signed in so the password is loaded before the delete.
  stop_headless();
  edit_in_cache(headless->data_dir() / "tasks-cache.json", id + "bread.ics", "Bread, edited here");
  start_signed_in();
  const Json edited = result_of(driver->call("get_snapshot"));
  EXPECT_EQ(edited["pending"], 1);

  // Delete: one request, and the list goes here with its tasks, the unpushed one included.
  proxy->clear_exchanges();
  const Json deleted = result_of(driver->call("delete_list", Json{{"id", id}}.dump()));
  EXPECT_EQ(list_named(deleted, "Errands"), nullptr);
  EXPECT_EQ(tasks_in(deleted, id), 0u);
  EXPECT_EQ(deleted["pending"], 0);
  // A single DELETE of the collection: the unpushed edit is not PUT first.
  EXPECT_EQ(sent(), std::vector<std::string>{"DELETE " + id});
  EXPECT_EQ(read_back(*other, id).status, 404);
  EXPECT_TRUE(result_of(driver->call("sync_now"))["error"].is_null());
  // The following sync must neither push the dropped edit nor delete anything but the list itself.
  for (const std::string& request : sent()) {
    EXPECT_TRUE(request.rfind("PUT ", 0) != 0 && (request.rfind("DELETE ", 0) != 0 || request == "DELETE " + id))
        << request;
  }

  // A list that another client already deleted: the server answers 404 and the list goes here too.
  const Json second = result_of(driver->call("create_list", R"({"name":"Gone soon","color":null})"));
  ASSERT_NE(list_named(second, "Gone soon"), nullptr);
  const std::string gone = (*list_named(second, "Gone soon"))["id"];
  // A null colour leaves no calendar-color property on the server.
  EXPECT_EQ(read_back(*other, gone).color, std::nullopt);
  const auto removed = other->remove(gone);
  // Either success status is taken, as the servers answer a DELETE differently.
  ASSERT_TRUE(removed.status == 204 || removed.status == 200) << removed.status;
  // result_of fails on an error answer, so the delete succeeds here despite the server's 404.
  const Json after = result_of(driver->call("delete_list", Json{{"id", gone}}.dump()));
  EXPECT_EQ(list_named(after, "Gone soon"), nullptr);
}

TEST_P(HeadlessListsServerTest, IdsThatNameNoListAreRefusedBeforeAnyRequest) {
  std::string changed = task_list;
  // Swaps the character before the trailing slash between 's' and 'x', e.g. ".../cmd-x-tasks/"
  // becomes ".../cmd-x-taskx/": a path next to the real list that names no list.
  changed[changed.size() - 2] = changed[changed.size() - 2] == 's' ? 'x' : 's';
  const Json before = result_of(driver->call("get_snapshot"));
  ASSERT_EQ(before["lists"].size(), 1u) << before.dump();
  proxy->clear_exchanges();
  // Empty, dot and parent paths, a calendar that exists but is not a task list, and the near miss.
  for (const std::string& id : {std::string(""), std::string("."), std::string("../"), event_calendar, changed}) {
    EXPECT_EQ(
        error_of(driver->call("update_list", Json{{"id", id}, {"name", "Taken over"}, {"color", "#000000"}}.dump())),
        "This list no longer exists")
        << id;
    EXPECT_EQ(error_of(driver->call("delete_list", Json{{"id", id}}.dump())), "This list no longer exists") << id;
  }
  EXPECT_EQ(sent(), std::vector<std::string>{});
  // The refused ids left the event calendar and the home in place on the server.
  EXPECT_EQ(read_back(*other, event_calendar).status, 207);
  EXPECT_EQ(read_back(*other, home).status, 207);
  EXPECT_EQ(result_of(driver->call("get_snapshot")), before);
}

// Each test runs once per server, named by the server parameter.
INSTANTIATE_TEST_SUITE_P(Servers, HeadlessListsServerTest, ::testing::Values("baikal", "radicale"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quorvel::test
