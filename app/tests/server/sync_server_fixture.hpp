// The setting of the push and synchronisation tests against each real test server: two task lists
// of the test's own, a proxy in front of the server that can mistreat requests, an application
// signed in through it, and a second, independent client on the same lists.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "dav_proxy.hpp"
#include "other_client.hpp"
#include "session/connection.hpp"
#include "store/cache_file.hpp"
#include "store/conflicts.hpp"
#include "store/local_ops.hpp"
#include "store/server_ops.hpp"
#include "sync/cache_save.hpp"
#include "sync/push.hpp"
#include "sync/sync_run.hpp"
#include "sync_fixture.hpp"
#include "test_servers.hpp"

namespace quorvel::test {

inline std::string url_path(const std::string& url) {
  auto parsed = tasks_core::Url::parse(url);
  return parsed.ok() ? parsed->path() : std::string();
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One object as the server holds it.
struct ServerObject {
  std::string href;
  std::string ics;
  std::string etag;
  std::string uid;
};

// What a settled account looks like, as counts of what is wrong; each problem also described.
struct SettledCheck {
  std::size_t pending = 0;               // local changes not sent
  std::size_t unshown_conflicts = 0;     // stored conflicts the snapshot does not show
  std::size_t store_differs = 0;         // objects where the store and the server disagree
  std::size_t duplicate_uids = 0;        // UIDs held by more than one object of the account
  std::size_t unconditional_writes = 0;  // PUT/DELETE of an existing object without If-Match
  bool cache_reloads_same = true;        // the cache file reads back to the same store
  std::vector<std::string> problems;

  bool ok() const {
    return pending == 0 && unshown_conflicts == 0 && store_differs == 0 && duplicate_uids == 0 &&
           unconditional_writes == 0 && cache_reloads_same;
  }
};

inline std::ostream& operator<<(std::ostream& out, const SettledCheck& check) {
  out << "pending " << check.pending << ", unshown conflicts " << check.unshown_conflicts << ", store differs "
      << check.store_differs << ", duplicate UIDs " << check.duplicate_uids << ", unconditional writes "
      << check.unconditional_writes << ", cache reloads " << (check.cache_reloads_same ? "same" : "DIFFERENT");
  for (const std::string& problem : check.problems) out << "\n  " << problem;
  return out;
}

// The same task content, the UID and the last-modified time: what a server that rewrites the text
// keeps of what was written.
inline bool same_object_content(const std::string& a, const std::string& b) {
  if (a == b) return true;
  auto ta = tasks_core::task_from_entry("/x.ics", "/", a, false);
  auto tb = tasks_core::task_from_entry("/x.ics", "/", b, false);
  return ta.ok() && tb.ok() && ta->uid == tb->uid && ta->modified == tb->modified &&
         tasks_core::same_task_content(*ta, *tb);
}

class ServerSyncTest : public tasks_core::test::EachServerTest {
 protected:
  void SetUp() override {
    EachServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    other = std::make_unique<OtherClient>(server);
    home_path = url_path(server.calendar_home_url);
    open_account();
  }

  // Two empty lists of this test's own, a proxy in front of the server and an application signed
  // in through it. Called again, it starts over with empty lists and a new application.
  void open_account() {
    app.reset();
    proxy.reset();
    // Calendars of this test alone: tests share the account and run at the same time.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string tag;
    for (char c : name) {
      if (std::isalnum(static_cast<unsigned char>(c))) tag += static_cast<char>(std::tolower(c));
    }
    tag = "sync-" + tag.substr(0, 40) + "-" + std::to_string(::getpid());
    list_a = home_path + tag + "-a/";
    list_b = home_path + tag + "-b/";
    for (const std::string& list : {list_a, list_b}) {
      other->remove(list);  // left over from an earlier, interrupted run
      const auto made = other->make_calendar(list, list == list_a ? "List A" : "List B");
      ASSERT_EQ(made.status, 201) << made.body << made.error;
    }

    proxy = std::make_unique<DavProxy>(other->root(), home_path, std::vector<std::string>{list_a, list_b});
    proxy->set_object_probe([this](const std::string& path) { return other->get(path).status == 200; });
    const std::string home_url = proxy->url(home_path);
    tasks_core::Store store;
    tasks_core::Account account;
    account.server_url = proxy->url("/");
    account.username = server.user;
    account.principal_url = proxy->url(url_path(server.principal_url));
    account.home_url = home_url;
    store.account = account;
    app = std::make_unique<TestApp>(std::move(store));

    auto home = tasks_core::Url::parse(home_url);
    auto client = tasks_core::build_http_client(*home, {server.user, server.password}, false);
    ASSERT_TRUE(client.ok());
    {
      std::unique_lock write(app->state().client_lock);
      app->state().client = std::make_shared<const Connection>(Connection{*client, *home});
    }
    app->state().credentials_ready.set();
  }

  void TearDown() override {
    app.reset();
    proxy.reset();
    if (other) {
      other->remove(list_a);
      other->remove(list_b);
    }
  }

  template <class F>
  auto with_store(F f) {
    auto store = app->state().store.lock();
    return f(*store);
  }

  void sync_ok() {
    auto outcome = run_sync(app->app);
    ASSERT_TRUE(outcome.ok()) << tasks_core::core_error_message(outcome.error());
    EXPECT_TRUE(outcome->empty()) << outcome->front();
  }

  // Announces the local changes made so far and waits until the push they start has ended.
  void push_now() {
    const std::size_t before = app->events->named("changes").size();
    local_change(app->app);
    ASSERT_TRUE(eventually([&] { return app->events->named("changes").size() > before; }));
  }

  std::string status_state() { return app->events->named("sync-status").back().payload["state"]; }
  std::string status_message() {
    const nlohmann::ordered_json message = app->events->named("sync-status").back().payload["message"];
    return message.is_string() ? message.get<std::string>() : std::string();
  }
  std::size_t pending() {
    return with_store([](tasks_core::Store& s) { return tasks_core::pending_count(s); });
  }

  // The href of the stored task with this UID, or "".
  std::string href_of_uid(const std::string& uid) {
    return with_store([&](tasks_core::Store& s) {
      for (const auto& [key, task] : s.tasks) {
        if (task.uid == uid) return task.id;
      }
      return std::string();
    });
  }
  std::string uid_of(const std::string& href) {
    return with_store([&](tasks_core::Store& s) {
      const tasks_core::Task* task = s.tasks.find(tasks_core::task_key(href));
      return task != nullptr ? task->uid : std::string();
    });
  }
  // How many stored tasks carry the UID.
  std::size_t local_copies(const std::string& uid) {
    return with_store([&](tasks_core::Store& s) {
      std::size_t count = 0;
      for (const auto& [key, task] : s.tasks) count += task.uid == uid ? 1 : 0;
      return count;
    });
  }

  // Puts a task on the server as the other client; answers its href.
  std::string seeded(const std::string& list, const std::string& uid, const std::string& summary) {
    const std::string href = list + uid + ".ics";
    const auto put = other->put(href, vtodo_text(uid, summary));
    EXPECT_TRUE(put.status == 201 || put.status == 204) << put.status << put.body;
    return href;
  }

  // The other client changes the summary of the object as it finds it on the server now.
  void other_edits(const std::string& href, const std::string& summary) {
    const auto got = other->get(href);
    ASSERT_EQ(got.status, 200) << href;
    const std::string text = std::regex_replace(got.body, std::regex("SUMMARY:[^\r\n]*"), "SUMMARY:" + summary);
    const auto put =
        other->send("PUT", href, text, {"Content-Type: text/calendar; charset=utf-8", "If-Match: " + got.etag});
    ASSERT_EQ(put.status / 100, 2) << put.status << put.body;
  }

  // The paths of every object of a list on the server, listed by the other client.
  std::vector<std::string> server_hrefs(const std::string& list) {
    const auto listing = other->send("PROPFIND", list, "", {"Depth: 1"});
    std::vector<std::string> hrefs;
    const std::regex href("<([A-Za-z0-9]+:)?href>([^<]*\\.ics)</([A-Za-z0-9]+:)?href>");
    for (auto it = std::sregex_iterator(listing.body.begin(), listing.body.end(), href); it != std::sregex_iterator();
         ++it) {
      const std::string text = (*it)[2].str();
      hrefs.push_back(url_path(text.rfind("http", 0) == 0 ? text : other->root() + text));
    }
    return hrefs;
  }
  // One object as the server holds it now; none when it is gone.
  std::optional<ServerObject> server_object(const std::string& href) {
    const auto got = other->get(href);
    if (got.status != 200) return std::nullopt;
    ServerObject object;
    object.href = href;
    object.ics = got.body;
    object.etag = got.etag;
    std::smatch uid;
    if (std::regex_search(object.ics, uid, std::regex("UID:([^\r\n]*)"))) object.uid = uid[1].str();
    return object;
  }
  // Every object of a list on the server, read with the other client.
  std::vector<ServerObject> server_objects(const std::string& list) {
    std::vector<ServerObject> objects;
    for (const std::string& href : server_hrefs(list)) {
      if (auto object = server_object(href)) objects.push_back(std::move(*object));
    }
    return objects;
  }
  // The server's objects of both lists that carry the UID.
  std::vector<ServerObject> server_copies(const std::string& uid) {
    std::vector<ServerObject> copies;
    for (const std::string& list : {list_a, list_b}) {
      for (ServerObject& object : server_objects(list)) {
        if (object.uid == uid) copies.push_back(std::move(object));
      }
    }
    return copies;
  }

  // Compares the store with the server's two lists, after the last run: nothing pending, every
  // stored conflict shown, every object alike on both sides, no UID twice, no write without a
  // precondition to an existing object, and a cache file that reloads to the same store.
  SettledCheck check_settled() {
    SettledCheck check;
    std::map<std::string, ServerObject> remote;  // by task key
    std::map<std::string, int> uid_count;
    for (const std::string& list : {list_a, list_b}) {
      for (ServerObject& object : server_objects(list)) {
        if (++uid_count[object.uid] == 2) {
          ++check.duplicate_uids;
          check.problems.push_back("UID " + object.uid + " twice on the server");
        }
        remote[tasks_core::task_key(object.href)] = std::move(object);
      }
    }
    for (const auto& write : proxy->unconditional_writes()) {
      ++check.unconditional_writes;
      check.problems.push_back("unconditional " + write.method + " " + write.target);
    }

    tasks_core::Store copy = with_store([](tasks_core::Store& s) { return s; });
    std::size_t walked = 0;
    for (const auto& [key, entry] : copy.entries) {
      if (tasks_core::is_pending(entry)) {
        ++walked;
        check.problems.push_back("pending " + std::string(tasks_core::entry_state_name(entry.state)) + " " +
                                 entry.href);
      }
    }
    // The count the store keeps must be the one a walk finds.
    const std::size_t kept = tasks_core::pending_count(copy);
    if (kept != walked) {
      check.problems.push_back("the store counts " + std::to_string(kept) + " pending entries, a walk " +
                               std::to_string(walked));
    }
    check.pending = std::max(kept, walked);
    const auto views = tasks_core::conflict_views(copy);
    for (const auto& [key, conflict] : copy.conflicts) {
      const bool shown = std::any_of(views.begin(), views.end(), [&](const auto& v) { return v.id == conflict.href; });
      if (!shown) {
        ++check.unshown_conflicts;
        check.problems.push_back("conflict not shown: " + conflict.href);
      }
    }
    std::map<std::string, int> local_uids;
    for (const auto& [key, task] : copy.tasks) {
      if (++local_uids[task.uid] == 2) {
        ++check.duplicate_uids;
        check.problems.push_back("UID " + task.uid + " twice in the store");
      }
    }
    for (const auto& [key, object] : remote) {
      auto it = copy.entries.find(key);
      if (it == copy.entries.end()) {
        ++check.store_differs;
        check.problems.push_back("only on the server: " + object.href);
      } else if (!same_object_content(it->second.ics, object.ics) || it->second.etag != object.etag) {
        ++check.store_differs;
        check.problems.push_back("differs: " + object.href + " (tag " + it->second.etag.value_or("none") + " / " +
                                 object.etag + ")");
      }
    }
    for (const auto& [key, entry] : copy.entries) {
      if (remote.count(key) == 0 && tasks_core::is_live(entry)) {
        ++check.store_differs;
        check.problems.push_back("only in the store: " + entry.href);
      }
    }

    const std::filesystem::path path = app->folder.path() / "settled-check.json";
    copy.path = path;
    copy.dirty = true;
    copy.cache_write_refused.reset();
    if (!tasks_core::save_cache(copy).ok()) {
      check.cache_reloads_same = false;
    } else {
      tasks_core::Store loaded = tasks_core::open_store(path);
      check.cache_reloads_same = loaded.entries == copy.entries && loaded.conflicts == copy.conflicts &&
                                 loaded.lists == copy.lists && loaded.account == copy.account &&
                                 loaded.last_sync == copy.last_sync && loaded.tasks.size() == copy.tasks.size();
      if (!check.cache_reloads_same) check.problems.push_back("the cache file reloads to another store");
    }
    // The program's own save (a part of the store at a time, while commands run) must leave on
    // disk what a whole save of the settled store writes.
    save_task(app->app);
    if (check.cache_reloads_same && tasks_core::read_file_text(app->cache_path()) != tasks_core::read_file_text(path)) {
      check.cache_reloads_same = false;
      check.problems.push_back("the program's cache file differs from a whole save of its store");
    }
    return check;
  }

  // The conflicts the snapshot shows.
  std::vector<tasks_core::ConflictView> shown_conflicts() {
    return with_store([](tasks_core::Store& s) { return tasks_core::conflict_views(s); });
  }
  std::size_t stored_conflicts() {
    return with_store([](tasks_core::Store& s) { return s.conflicts.size(); });
  }

  std::unique_ptr<OtherClient> other;
  std::unique_ptr<DavProxy> proxy;
  std::unique_ptr<TestApp> app;
  std::string home_path;
  std::string list_a;
  std::string list_b;
};

}  // namespace quorvel::test
