// The changes told to the pages: an earlier snapshot with the changes since its revision applied is the snapshot of now, whatever the store went through.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "store/changes.hpp"
#include "store/conflicts.hpp"
#include "store/local_ops.hpp"
#include "store/remote_merge.hpp"
#include "store/server_ops.hpp"
#include "store/snapshot.hpp"
#include "store/store.hpp"
#include "store_fixtures.hpp"
#include "sync/push_memory.hpp"
#include "sync/push_merge.hpp"
#include "sync/push_settle.hpp"

using namespace tasks_core;
using namespace tasks_core::store_test;
using nlohmann::json;

namespace {

// A snapshot as the page holds it: tasks by id, everything else as written.
struct PageState {
  // The revision this snapshot stands at; apply_changes moves it to the Changes text's `to`.
  std::uint64_t revision = 0;
  // Tasks are keyed by id, so a changed task replaces its old copy and a removal erases it by id.
  // The map's ordering also makes the comparison ignore the order of the JSON arrays.
  std::map<std::string, json> tasks;
  // These parts are kept whole because a Changes text carries each of them entire and replaces
  // them outright.
  json lists, conflicts, account, last_sync, pending;

  // The defaulted comparison checks every field, so the property test fails on any difference, not
  // only in tasks.
  bool operator==(const PageState&) const = default;
};

// Uses at() throughout, so a snapshot missing any expected key throws and fails the test rather
// than yielding an empty part.
PageState page_of_snapshot(const std::string& text) {
  const json snapshot = json::parse(text);
  PageState page;
  page.revision = snapshot.at("revision").get<std::uint64_t>();
  // If two tasks share an id, the later one in the array wins.
  for (const json& task : snapshot.at("tasks")) page.tasks[task.at("id").get<std::string>()] = task;
  page.lists = snapshot.at("lists");
  page.conflicts = snapshot.at("conflicts");
  page.account = snapshot.at("account");
  page.last_sync = snapshot.at("lastSync");
  page.pending = snapshot.at("pending");
  return page;
}

// Applies a Changes text as the page does (its `from` checked by the caller).
void apply_changes(PageState& page, const json& changes) {
  // Changed tasks are upserted first. Removals come after them, so an id listed in both would end
  // up removed; the property test asserts no id appears in both.
  for (const json& task : changes.at("tasks")) page.tasks[task.at("id").get<std::string>()] = task;
  for (const json& id : changes.at("removed")) page.tasks.erase(id.get<std::string>());
  page.lists = changes.at("lists");
  page.conflicts = changes.at("conflicts");
  page.account = changes.at("account");
  page.last_sync = changes.at("lastSync");
  page.pending = changes.at("pending");
  // The page ends at the changes' `to`, which the property test checks equals the store's current
  // revision.
  page.revision = changes.at("to").get<std::uint64_t>();
}

// Builds a short text for failure messages, with only revision, tasks, conflicts and pending.
// Lists, account and lastSync are left out.
std::string describe(const PageState& page) {
  json out = json::object();
  out["revision"] = page.revision;
  // Tasks come out in id order. With no tasks the loop never runs, so the output has no "tasks"
  // key at all.
  for (const auto& [id, task] : page.tasks) out["tasks"].push_back(task);
  out["conflicts"] = page.conflicts;
  out["pending"] = page.pending;
  return out.dump();
}

// The principal and home paths follow from the username. For example, "user" gives
// "/dav.php/principals/user/" and "/dav.php/calendars/user/", so "other" yields a distinct
// account.
Account account_of(std::string username) {
  Account account;
  account.server_url = "https://dav.example";
  account.username = std::move(username);
  account.principal_url = "/dav.php/principals/" + account.username + "/";
  account.home_url = "/dav.php/calendars/" + account.username + "/";
  return account;
}

// Random real operations on one store, with the server's side kept as plain objects.
class StoreWalk {
 public:
  // The walk is driven only by this seeded generator, so each seed replays the same sequence of
  // operations.
  explicit StoreWalk(unsigned seed) : random_(seed) {
    store_ = store_with_lists();
    set_account(store_, account_of("user"));
    store_.lists = {task_list(kWork, "Work"), task_list(kHome, "Home"), task_list(kArchive, "Archive", true)};
    // Six server tasks alternate between lists: i = 0, 2, 4 go to Work and 1, 3, 5 to Home. The
    // two merges then bring them into the store.
    for (int i = 0; i < 6; ++i) add_server_task(i % 2 == 0 ? kWork : kHome);
    merge_server(kWork);
    merge_server(kHome);
  }

  Store& store() { return store_; }

  // Runs one operation; answers its name. `wholesale` tells whether it emptied the store at once.
  std::string step(bool& wholesale) {
    wholesale = false;
    // The weights out of 100 are create 12, edit 14, move 8, delete 10, undo 6, server changes 14,
    // push 18, settle 10, drop Home 3, and sign out and in 5.
    const int pick = std::uniform_int_distribution<int>(0, 99)(random_);
    if (pick < 12) return create();
    if (pick < 26) return edit();
    if (pick < 34) return move();
    if (pick < 44) return remove();
    if (pick < 50) return undo();
    if (pick < 64) return server_changes();
    if (pick < 82) return push();
    if (pick < 92) return settle();
    if (pick < 95) return drop_home();
    // Only sign_out_and_in counts as wholesale; dropping Home removes tasks but is not flagged.
    wholesale = true;
    return sign_out_and_in();
  }

 private:
  // Collects hrefs of live entries and sorts them, so the pick depends on the seed and not on the
  // order the entries container yields them. With nothing live it answers an empty string, which
  // every caller treats as nothing to act on.
  std::string random_live_href() {
    std::vector<std::string> hrefs;
    for (const auto& [key, entry] : store_.entries) {
      if (is_live(entry)) hrefs.push_back(entry.href);
    }
    if (hrefs.empty()) return {};
    std::sort(hrefs.begin(), hrefs.end());
    return hrefs[std::uniform_int_distribution<std::size_t>(0, hrefs.size() - 1)(random_)];
  }

  // Picks only Work or Home, never Archive.
  std::string_view random_list() { return std::uniform_int_distribution<int>(0, 1)(random_) == 0 ? kWork : kHome; }

  std::string create() {
    std::optional<std::string> parent;
    const std::string href = random_live_href();
    // With a live task present, one time in three the new task is made a child of it. If that href
    // has no task in store_.tasks, the parent stays unset.
    if (!href.empty() && std::uniform_int_distribution<int>(0, 2)(random_) == 0) {
      if (const Task* task = store_.tasks.find(task_key(href))) parent = task->uid;
    }
    (void)add_task(store_, random_list(), new_task("Task " + std::to_string(++counter_), parent));
    return "create";
  }

  std::string edit() {
    const std::string href = random_live_href();
    if (href.empty()) return "edit (none)";
    TaskPatch patch;
    // An even split between renaming and marking completed. The results of the store operations
    // are ignored, so refusals are part of the walk too.
    if (std::uniform_int_distribution<int>(0, 1)(random_) == 0) {
      patch.summary = "Edited " + std::to_string(++counter_);
    } else {
      patch.status = TaskStatus::Completed;
    }
    (void)edit_task(store_, href, patch);
    return "edit";
  }

  std::string move() {
    const std::string href = random_live_href();
    if (href.empty()) return "move (none)";
    (void)move_subtree(store_, href, random_list());
    return "move";
  }

  std::string remove() {
    const std::string href = random_live_href();
    if (href.empty()) return "delete (none)";
    auto token = tombstone_tasks(store_, {href});
    // Only a successful tombstone leaves a token, so undo always has something to pass to
    // restore_deleted.
    if (token.ok()) tokens_.push_back(*token);
    return "delete";
  }

  std::string undo() {
    if (tokens_.empty()) return "undo (none)";
    // Any earlier deletion may be undone, not just the latest. Erasing the token afterwards means
    // each one is restored at most once.
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, tokens_.size() - 1)(random_);
    (void)restore_deleted(store_, tokens_[at]);
    tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(at));
    return "undo";
  }

  void add_server_task(std::string_view list) {
    // The uid and the tag each take a fresh counter value. For example, with counter_ at 6 the uid
    // is "s7" and the tag is "\"e8\"".
    const std::string uid = "s" + std::to_string(++counter_);
    server_[href_in(list, uid)] = {std::string(list), vtodo(uid, "Server " + uid), etag()};
  }

  // Each call gives a new quoted tag, so no two server objects or runs ever share one.
  std::string etag() { return "\"e" + std::to_string(++counter_) + "\""; }

  // Merges the server's objects of one list as a synchronisation run would.
  void merge_server(std::string_view list) {
    // The listing holds every object of the list with its tag. hrefs_to_fetch picks which need
    // fetching, and only those are handed over with their text. A fresh tag from etag() goes in as
    // the last argument.
    std::vector<ListedObject> listing;
    for (const auto& [href, object] : server_) {
      if (object.list == list) listing.push_back({href, object.etag});
    }
    const std::vector<std::string> wanted = hrefs_to_fetch(store_, std::string(list), listing);
    std::vector<FetchedObject> objects;
    // Uses at(), so a wanted href that is not on the server side throws.
    for (const std::string& href : wanted) objects.push_back({href, server_.at(href).ics, server_.at(href).etag});
    apply_remote_objects(store_, std::string(list), listing, objects, etag());
  }

  // Another client edits, deletes or adds objects, then a run merges the list.
  std::string server_changes() {
    const std::string_view list = random_list();
    std::vector<std::string> hrefs;
    for (const auto& [href, object] : server_) {
      if (object.list == list) hrefs.push_back(href);
    }
    const int what = std::uniform_int_distribution<int>(0, 2)(random_);
    // One time in three, or whenever the list has nothing on the server, a new object is added.
    // Otherwise an existing object is changed or deleted, picked at random.
    if (what == 0 || hrefs.empty()) {
      add_server_task(list);
    } else {
      const std::string& href = hrefs[std::uniform_int_distribution<std::size_t>(0, hrefs.size() - 1)(random_)];
      if (what == 1) {
        ServerObject& object = server_.at(href);
        auto task = task_from_entry(href, list, object.ics, false);
        // Keeps the object's uid, or "x" if its text does not parse. It also takes a new tag so
        // the merge sees the object as changed.
        object.ics = vtodo(task.ok() ? task->uid : "x", "Changed elsewhere " + std::to_string(++counter_));
        object.etag = etag();
      } else {
        server_.erase(href);
      }
    }
    merge_server(list);
    return "server changes";
  }

  // Sends one pending change and folds the answer back, the server agreeing or not.
  std::string push() {
    // Only the first change in sorted order is sent per step.
    std::vector<PendingChange> changes = sort_pending_changes(pending_changes(store_));
    if (changes.empty()) return "push (none)";
    const PendingChange change = changes.front();
    std::vector<std::string> notices;
    // Values 0 and 1 simulate the server having moved on. Value 0 applies only if the object is on
    // the server, and neither applies to a Created change; every other case falls through to an
    // accepted push.
    const int what = std::uniform_int_distribution<int>(0, 3)(random_);
    auto listed = server_.find(change.href);
    if (what == 0 && change.state != EntryState::Created && listed != server_.end()) {
      // Changed elsewhere meanwhile: the server's copy makes a conflict.
      auto task = task_from_entry(change.href, "", change.ics, false);
      listed->second.ics = vtodo(task.ok() ? task->uid : "x", "Theirs " + std::to_string(++counter_));
      listed->second.etag = etag();
      (void)settle_by_copy(store_, change, FetchedObject{change.href, listed->second.ics, listed->second.etag},
                           memory_);
      return "push: changed elsewhere";
    }
    if (what == 1 && change.state != EntryState::Created) {
      // Deleted elsewhere meanwhile.
      server_.erase(change.href);
      (void)settle_by_copy(store_, change, std::nullopt, memory_);
      return "push: deleted elsewhere";
    }
    if (change.state == EntryState::Deleted) {
      server_.erase(change.href);
      merge_outcome(store_, change, PutOutcome::stored(std::nullopt), notices);
      return "push: deleted";
    }
    // The object is stored under the entry's current list, so a moved task lands in its new list
    // on the server side.
    const Entry& entry = store_.entries.at(change.key);
    const std::string tag = etag();
    server_[change.href] = {entry.list_id, change.ics, tag};
    merge_outcome(store_, change, PutOutcome::stored(tag), notices);
    return "push: stored";
  }

  std::string settle() {
    if (store_.conflicts.empty()) return "settle (none)";
    std::vector<std::string> hrefs;
    for (const auto& [key, conflict] : store_.conflicts) hrefs.push_back(conflict.href);
    // Sorted for the same reason as random_live_href; a coin flip then keeps either side.
    std::sort(hrefs.begin(), hrefs.end());
    const std::string& href = hrefs[std::uniform_int_distribution<std::size_t>(0, hrefs.size() - 1)(random_)];
    if (std::uniform_int_distribution<int>(0, 1)(random_) == 0) {
      (void)settle_conflict(store_, href, Resolution{Resolution::Mine{}});
    } else {
      (void)settle_conflict(store_, href, Resolution{Resolution::Theirs{}});
    }
    return "settle";
  }

  // The Home list is deleted on the server; later it comes back.
  std::string drop_home() {
    // The calendar listing names only Work, so Home is dropped from the store. Its server objects
    // go too, and Home is then added back empty.
    RemoteCalendar work;
    work.href = std::string(kWork);
    work.name = "Work";
    std::vector<std::string> notices;
    (void)apply_remote_calendars(store_, {work}, notices);
    std::erase_if(server_, [](const auto& pair) { return pair.second.list == kHome; });
    add_list(store_, std::string(kHome), "Home", std::nullopt);
    return "list dropped";
  }

  // Another account and back: the store is emptied at once, then filled from the server.
  std::string sign_out_and_in() {
    // Either clears the account outright or switches to another one. Then it returns to "user"
    // with Work and Home only (Archive is not restored), drops all undo tokens and refills from
    // server_, which survives unchanged.
    if (std::uniform_int_distribution<int>(0, 1)(random_) == 0) {
      (void)clear_account(store_);
    } else {
      set_account(store_, account_of("other"));
    }
    set_account(store_, account_of("user"));
    add_list(store_, std::string(kWork), "Work", std::nullopt);
    add_list(store_, std::string(kHome), "Home", std::nullopt);
    tokens_.clear();
    merge_server(kWork);
    merge_server(kHome);
    return "signed out and in";
  }

  struct ServerObject {
    std::string list;
    std::string ics;
    std::optional<std::string> etag;
  };

  // One generator drives every choice. counter_ is shared by titles, uids and tags, so none
  // repeat.
  std::mt19937 random_;
  Store store_;
  std::map<std::string, ServerObject> server_;
  std::vector<std::uint64_t> tokens_;
  PushMemory memory_;
  int counter_ = 0;
};

}  // namespace

// Any sequence of operations: from any earlier revision, the changes turn that revision's
// snapshot into the snapshot of now; from below the floor they say so.
TEST(ChangesPropertyTest, ChangesFromAnyEarlierRevisionGiveTheSnapshotOfNow) {
  // Forty seeds of eighty steps each. Every step checks three starting revisions.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // The fixed clock keeps timestamps in snapshots equal between runs.
    ScopedClock clock{base_time()};
    StoreWalk walk(seed);
    Store& store = walk.store();
    // A separate generator picks the starting revisions, so these draws do not disturb the walk's
    // own sequence.
    std::mt19937 random(seed * 7919);
    std::map<std::uint64_t, PageState> seen;  // the snapshot of each revision met
    // The revision right after the last wholesale change (the walk's start signs in), and before it.
    std::uint64_t emptied_at = store.revision;
    std::uint64_t emptied_before = 0;
    std::string steps;
    seen[store.revision] = page_of_snapshot(snapshot_json_of_store(store));
    for (int i = 0; i < 80; ++i) {
      bool wholesale = false;
      // Recorded before the step, so a wholesale step can mark the revision just before it was
      // emptied.
      const std::uint64_t before = store.revision;
      steps += walk.step(wholesale) + "; ";
      if (wholesale) {
        emptied_before = before;
        emptied_at = store.revision;
      }
      // A step may advance the revision several times; only the revision after each step is
      // recorded.
      const PageState now = page_of_snapshot(snapshot_json_of_store(store));
      seen[now.revision] = now;

      // Two earlier revisions at random, and the one just before.
      std::vector<std::uint64_t> froms;
      // The starting revisions are one seen at random, the current one (which must give no change)
      // and the one before. Duplicates are possible and harmless.
      auto at = seen.begin();
      std::advance(at, std::uniform_int_distribution<std::size_t>(0, seen.size() - 1)(random));
      froms.push_back(at->first);
      froms.push_back(std::prev(seen.end())->first);
      if (seen.size() > 1) froms.push_back(std::prev(seen.end(), 2)->first);
      for (std::uint64_t from : froms) {
        const std::string what = "seed " + std::to_string(seed) + " from " + std::to_string(from) + " after " + steps;
        const json changes = json::parse(changes_json_of_store(store, from));
        ASSERT_EQ(changes.at("to").get<std::uint64_t>(), store.revision) << what;
        const std::uint64_t answered = changes.at("from").get<std::uint64_t>();
        // The floor never passes the last emptying; below it the answer starts at the floor.
        const std::uint64_t floor = changes_floor(store);
        ASSERT_LE(floor, emptied_at) << what;
        // The answer clamps the asked revision between the floor and now. For example, with floor
        // 5 and revision 9, asking from 3 answers from 5 and asking from 12 answers from 9.
        ASSERT_EQ(answered, std::min(std::max(from, floor), store.revision)) << what;
        // An emptied store is never told as changes from before it was emptied.
        ASSERT_GT(floor, emptied_before) << what;
        std::set<std::string> ids;
        for (const json& task : changes.at("tasks")) ids.insert(task.at("id").get<std::string>());
        for (const json& id : changes.at("removed")) ASSERT_EQ(ids.count(id.get<std::string>()), 0u) << what;
        auto base = seen.find(answered);
        // When the clamped revision falls between recorded steps there is no snapshot to start
        // from, so only the checks above apply.
        if (base == seen.end()) continue;
        PageState page = base->second;
        apply_changes(page, changes);
        ASSERT_EQ(page, now) << what << "\napplied: " << describe(page) << "\nsnapshot: " << describe(now);
      }
    }
  }
}

// Direct cases, each from a store with two tasks at revision `start`.
TEST(ChangesTest, DirectCases) {
  const std::string a = href_in(kWork, "a");
  const std::string b = href_in(kWork, "b");
  struct Case {
    std::string what;
    std::function<void(Store&)> change;
    // The expected ids are the hrefs a and b, so a task's id in the text is its href.
    std::vector<std::string> tasks;    // ids of the changed tasks, sorted
    std::vector<std::string> removed;  // sorted
    bool from_floor = false;           // the answer starts at the floor, after the start
  };
  const Case cases[] = {
      {"nothing changed", [](Store&) {}, {}, {}},
      {"one edit", [&](Store& s) { ASSERT_TRUE(edit_task(s, a, summary_patch("A2")).ok()); }, {a}, {}},
      {"deleted", [&](Store& s) { ASSERT_TRUE(tombstone_tasks(s, {a}).ok()); }, {}, {a}},
      {"deleted then undone",
       [&](Store& s) {
         // Deleting and undoing tells the task as changed, not removed.
         auto token = tombstone_tasks(s, {a});
         ASSERT_TRUE(token.ok());
         ASSERT_TRUE(restore_deleted(s, *token).ok());
       },
       {a},
       {}},
      {"removed then created again under the same id",
       [&](Store& s) {
         // Erasing and recreating b under the same href tells it as changed, not removed.
         erase_entry(s, task_key(b));
         mark_changed(s);
         put_entry(s, b, kWork, vtodo("b", "B again"));
         mark_changed(s);
       },
       {b},
       {}},
      {"pushed: no longer pending",
       [&](Store& s) {
         std::vector<std::string> notices;
         // a is the only Modified entry, so it is the pending change. Once stored it is no longer
         // pending and is told again.
         merge_outcome(s, pending_changes(s).at(0), PutOutcome::stored("\"e9\""), notices);
       },
       {a},
       {}},
      {"signed out", [](Store& s) { (void)clear_account(s); }, {}, {}, true},
  };
  for (const Case& c : cases) {
    ScopedClock clock{base_time()};
    // Each case starts fresh: a waits to be sent, b does not, and `start` is taken after one
    // mark_changed.
    Store store = store_with_lists();
    put_entry(store, a, kWork, vtodo("a", "A"), EntryState::Modified);
    put_entry(store, b, kWork, vtodo("b", "B"));
    mark_changed(store);
    const std::uint64_t start = store.revision;
    c.change(store);
    const json changes = json::parse(changes_json_of_store(store, start));
    std::vector<std::string> tasks;
    for (const json& task : changes.at("tasks")) tasks.push_back(task.at("id").get<std::string>());
    std::sort(tasks.begin(), tasks.end());
    std::vector<std::string> removed = changes.at("removed").get<std::vector<std::string>>();
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(tasks, c.tasks) << c.what;
    EXPECT_EQ(removed, c.removed) << c.what;
    EXPECT_EQ(changes.at("to").get<std::uint64_t>(), store.revision) << c.what;
    EXPECT_EQ(changes.at("from").get<std::uint64_t>(), c.from_floor ? store.revision : start) << c.what;
    // Without an emptying the floor stays at 1; signing out lifts it to the current revision.
    EXPECT_EQ(changes_floor(store), c.from_floor ? store.revision : 1u) << c.what;
  }
}

// The keys come in the contract's order, and a revision above the store's answers nothing.
TEST(ChangesTest, KeysInOrderAndNothingFromNow) {
  Store store = store_with_lists();
  put_entry(store, href_in(kWork, "a"), kWork, vtodo("a", "A"));
  mark_changed(store);
  // ordered_json keeps keys in the text's order, unlike json, which sorts them.
  const nlohmann::ordered_json changes =
      nlohmann::ordered_json::parse(changes_json_of_store(store, store.revision + 5));
  std::vector<std::string> keys;
  for (const auto& item : changes.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"from", "to", "tasks", "removed", "lists", "conflicts", "account",
                                            "lastSync", "pending"}));
  // Asking from above the store's revision is clamped down to it, and nothing is told.
  EXPECT_EQ(changes.at("from"), store.revision);
  EXPECT_TRUE(changes.at("tasks").empty());
  EXPECT_TRUE(changes.at("removed").empty());
}

// More removals than the log keeps raise the floor: an earlier revision is answered from there.
TEST(ChangesTest, ALongLogRaisesTheFloor) {
  Store store = store_with_lists();
  const std::uint64_t start = store.revision;
  // The loop runs kRemovedLogSize + 1 times, making one more create-and-remove pair than the
  // removal log keeps.
  for (std::size_t i = 0; i <= kRemovedLogSize; ++i) {
    const std::string href = href_in(kWork, "t" + std::to_string(i));
    put_entry(store, href, kWork, vtodo("t" + std::to_string(i), "T"));
    mark_changed(store);
    erase_entry(store, task_key(href));
    mark_changed(store);
  }
  const json changes = json::parse(changes_json_of_store(store, start));
  EXPECT_GT(changes.at("from").get<std::uint64_t>(), start);
  EXPECT_EQ(changes.at("from").get<std::uint64_t>(), changes_floor(store));
}

// Edits of one task many times over, far more than the store holds tasks (and fewer than the
// revisions it remembers): the log of changes drops what later changes passed over, and each
// changed task is still told once, from any revision.
TEST(ChangesTest, ManyEditsOfFewTasksTellEachChangedTaskOnce) {
  const std::string a = href_in(kWork, "a");
  const std::string b = href_in(kWork, "b");
  Store store = store_with_lists();
  for (const char* uid : {"a", "b", "c"}) put_entry(store, href_in(kWork, uid), kWork, vtodo(uid, "first"));
  mark_changed(store);
  const std::uint64_t start = store.revision;
  const auto edit = [&](const std::string& href, int round) {
    // The uid follows the href: "a" for a and "b" for everything else.
    put_entry(store, href, kWork, vtodo(href == a ? "a" : "b", "T" + std::to_string(round)));
    mark_changed(store);
  };
  for (int i = 0; i < 1500; ++i) edit(a, i);
  const std::uint64_t before_b = store.revision;
  edit(b, 0);
  const std::uint64_t after_b = store.revision;
  for (int i = 1500; i < 3000; ++i) edit(a, i);

  const auto changed_ids = [&](std::uint64_t from) {
    const json changes = json::parse(changes_json_of_store(store, from));
    // No removals happen here, so the floor never rises and every asked revision is answered as
    // asked.
    EXPECT_EQ(changes.at("from").get<std::uint64_t>(), from);
    EXPECT_TRUE(changes.at("removed").empty());
    std::vector<std::string> ids;
    for (const json& task : changes.at("tasks")) ids.push_back(task.at("id").get<std::string>());
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(changed_ids(start), (std::vector<std::string>{a, b}));
  EXPECT_EQ(changed_ids(before_b), (std::vector<std::string>{a, b}));
  // From just after b's edit only a changed, though a's edits on both sides of b's were many.
  EXPECT_EQ(changed_ids(after_b), (std::vector<std::string>{a}));
  EXPECT_EQ(changed_ids(store.revision - 1), (std::vector<std::string>{a}));
  EXPECT_EQ(changed_ids(store.revision), (std::vector<std::string>{}));
}
