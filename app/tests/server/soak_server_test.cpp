// A seeded random soak against each real test server: a user creates, edits, completes, deletes,
// undoes, moves, nests, settles conflicts, pushes and synchronises, while another client writes to
// the same lists and the proxy puts one kind of fault on the requests (or the server is stopped for
// stretches while the user goes on); then the faults stop, the account settles, and the result is
// checked against what both of them did. A conflict shown for a task the other client did not touch
// since the user's last synced copy of it is a false conflict, and a finding.
//
// QUORVEL_SOAK_ACTIONS (default 150) sets the actions per run and QUORVEL_SOAK_SEEDS (default "1",
// a comma-separated list) the runs; QUORVEL_SOAK_REPORT names a file each run's figures are added
// to; QUORVEL_SOAK_WEIGHTS sets another mix of actions (see action_weights). scripts/soak.sh runs
// the long form.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/log.hpp"
#include "soak_oracle.hpp"
#include "sync_server_fixture.hpp"

using namespace quorvel;
using namespace quorvel::test;
using tasks_core::Store;

namespace {

std::size_t soak_actions() {
  const char* text = std::getenv("QUORVEL_SOAK_ACTIONS");
  return text != nullptr && std::atoi(text) > 0 ? static_cast<std::size_t>(std::atoi(text)) : 150;
}

std::vector<std::uint64_t> soak_seeds() {
  const char* text = std::getenv("QUORVEL_SOAK_SEEDS");
  std::vector<std::uint64_t> seeds;
  std::stringstream list(text != nullptr ? text : "1");
  for (std::string item; std::getline(list, item, ',');) {
    if (!item.empty()) seeds.push_back(std::stoull(item));
  }
  return seeds.empty() ? std::vector<std::uint64_t>{1} : seeds;
}

enum class Action {
  Create,
  Subtask,
  Edit,
  Complete,
  Delete,
  Undo,
  Move,
  Settle,
  Push,
  Sync,
  OtherEdit,
  OtherDelete,
  OtherCreate
};

// The weights of the actions, in the order of Action.
constexpr int kWeights[] = {14, 4, 16, 5, 7, 4, 7, 6, 14, 7, 10, 3, 3};
constexpr std::size_t kActionCount = std::size(kWeights);

// The weights of the actions: QUORVEL_SOAK_WEIGHTS (a comma-separated list of one weight per
// action, in the order of Action) sets another mix, say one that deletes and undoes more often;
// kWeights otherwise.
std::vector<int> action_weights() {
  const char* text = std::getenv("QUORVEL_SOAK_WEIGHTS");
  std::vector<int> weights;
  std::stringstream list(text != nullptr ? text : "");
  for (std::string item; std::getline(list, item, ',');) weights.push_back(std::max(0, std::atoi(item.c_str())));
  const bool usable =
      weights.size() == kActionCount && std::any_of(weights.begin(), weights.end(), [](int w) { return w > 0; });
  return usable ? weights : std::vector<int>(std::begin(kWeights), std::end(kWeights));
}

// How often an action stops the server (in the profiles with stretches offline), and how many
// actions a stretch lasts at most.
constexpr double kOfflineStartRate = 0.02;
constexpr int kMaxOfflineActions = 40;

class SoakServerTest : public ServerSyncTest {
 protected:
  void soak(const std::string& profile, RandomFaults::Rates rates, bool offline_stretches = false) {
    for (const std::uint64_t seed : soak_seeds()) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      if (seed != soak_seeds().front()) open_account();
      ASSERT_FALSE(HasFatalFailure());
      run_once(profile, rates, seed, offline_stretches);
    }
  }

 private:
  void run_once(const std::string& profile, RandomFaults::Rates rates, std::uint64_t seed, bool offline_stretches) {
    const auto started = std::chrono::steady_clock::now();
    random_.seed(seed);
    prefix_ = std::to_string(seed) + "-";
    counter_ = 0;
    oracle_ = SoakOracle();
    tokens_.clear();
    undo_wishes_.clear();
    run_notices_.clear();
    request_marks_.clear();
    push_target_ = 0;
    in_conflict_.clear();
    conflict_sides_.clear();
    false_conflicts_.clear();
    just_synced_ = false;
    offline_until_ = 0;
    offline_stretches_ = 0;
    sync_ok();  // the two lists, before the faults start
    auto faults = std::make_shared<RandomFaults>(seed * 7919 + 17, rates);
    unanswered_deletions_ = std::make_shared<UnansweredDeletions>();
    proxy->set_fault_plan([faults, unanswered = unanswered_deletions_](const ServedRequest& request) {
      FaultDecision decision = faults->decide(request);
      unanswered->note(request, decision);
      return decision;
    });

    const std::size_t actions = soak_actions();
    for (std::size_t i = 0; i < actions && !HasFatalFailure(); ++i) {
      oracle_.set_step(i + 1);
      request_marks_.push_back(proxy->requests().size());
      if (offline_stretches) go_offline_or_back(i);
      act(pick());
      note_conflicts();
    }
    wait_for_push();

    faults->set_enabled(false);
    proxy->set_offline(false);
    settle();
    note_conflicts();
    const SettledCheck check = check_settled();
    const SoakOracle::Figures figures = oracle_.check(final_copies(), shown_conflicts(), notices());

    std::ostringstream line;
    line << "soak " << GetParam() << " " << profile << " seed " << seed << ": " << actions << " actions, faults";
    for (FaultKind kind : {FaultKind::Unavailable, FaultKind::Dropped, FaultKind::Truncated, FaultKind::Refused412,
                           FaultKind::Slow, FaultKind::Cut, FaultKind::Away, FaultKind::Held}) {
      line << " " << fault_name(kind) << "=" << faults->count(kind);
    }
    line << "; lost edits " << figures.lost_edits << ", silent overwrites " << figures.silent_overwrites
         << ", undone deletions " << figures.undone_deletions << " (and " << figures.deletions_met_unanswered
         << " met by the program's own unanswered deletion)"
         << ", duplicates " << check.duplicate_uids << ", unconditional writes " << check.unconditional_writes
         << ", unshown conflicts " << check.unshown_conflicts << ", false conflicts " << false_conflicts_.size()
         << ", store equals server "
         << (check.store_differs == 0 && check.pending == 0 && check.cache_reloads_same ? "yes" : "no")
         << "; shown conflicts " << shown_conflicts().size() << ", notices " << notices().size()
         << ", offline stretches " << offline_stretches_ << ", "
         << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
         << " s";
    std::cout << line.str() << std::endl;
    for (const std::string& problem : check.problems) {
      ADD_FAILURE() << problem << story(problem, *faults);
    }
    if (const char* report = std::getenv("QUORVEL_SOAK_REPORT"))
      std::ofstream(report, std::ios::app) << line.str() << "\n";

    EXPECT_TRUE(check.ok()) << check;
    for (const std::string& uid : false_conflicts_) {
      ADD_FAILURE() << "false conflict: UID " << uid << story("UID " + uid, *faults);
    }
    EXPECT_EQ(figures.lost_edits + figures.silent_overwrites + figures.undone_deletions, 0u) << [&] {
      std::string all;
      for (const std::string& problem : figures.problems) all += "\n  " + problem + story(problem, *faults);
      return all;
    }();
    log_.clear();
  }

  // What happened to the task a problem names: the noted events, the requests for its objects (with
  // the action they came in) and the faults put on them.
  std::string story(const std::string& problem, const RandomFaults& faults) {
    // The problem's UID: a word of it, or the name of an object path in it.
    std::string uid;
    std::smatch found;
    if (std::regex_search(problem, found, std::regex("([A-Za-z0-9-]+)\\.ics"))) {
      uid = found[1].str();
    } else if (std::regex_search(problem, found, std::regex("(lost:|overwritten:|UID) ([^ ]+)"))) {
      uid = found[2].str();
    }
    if (uid.empty()) return "";
    std::string out;
    for (const std::string& event : oracle_.events_of(uid)) out += "\n      " + event;
    const auto requests = proxy->requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (requests[i].target.find(uid) == std::string::npos) continue;
      const std::size_t step = static_cast<std::size_t>(
          std::upper_bound(request_marks_.begin(), request_marks_.end(), i) - request_marks_.begin());
      out += "\n      #" + std::to_string(step) + " " + requests[i].method + " " + requests[i].target;
      if (auto tag = requests[i].header("If-Match")) out += " If-Match " + *tag;
    }
    for (const std::string& fault : faults.log()) {
      if (fault.find(uid) != std::string::npos) out += "\n      fault: " + fault;
    }
    for (const std::string& line : log_.lines()) {
      if (line.find(uid) != std::string::npos) out += "\n      log: " + line;
    }
    return out;
  }

  // Notes each conflict that has just come up, and whether the other client can have caused it;
  // after a synchronisation, each task the store holds as the server does counts as synced.
  void note_conflicts() {
    std::set<std::string> now;
    std::map<std::string, std::string> sides;  // what each shown conflict sets against what, by UID
    std::vector<std::string> synced;
    with_store([&](Store& s) {
      for (const auto& view : tasks_core::conflict_views(s)) {
        const std::string uid = view.mine ? view.mine->uid : view.theirs->uid;
        now.insert(uid);
        sides[uid] = "mine " + (view.mine ? view.mine->summary : std::string("deleted")) + ", theirs " +
                     (view.theirs ? view.theirs->summary + " / " + view.theirs->description : std::string("deleted"));
      }
      if (!just_synced_) return;
      for (const auto& [key, task] : s.tasks) {
        auto entry = s.entries.find(key);
        if (entry != s.entries.end() && !tasks_core::is_pending(entry->second) && s.conflicts.count(key) == 0) {
          synced.push_back(task.uid);
        }
      }
    });
    for (const std::string& uid : now) {
      if (in_conflict_.count(uid) == 0 && oracle_.conflict_shown(uid)) false_conflicts_.insert(uid);
    }
    // The story of a task tells each conflict it showed, and when that went.
    for (const auto& [uid, text] : sides) {
      if (conflict_sides_[uid] != text) oracle_.conflict_noted(uid, "a conflict is shown: " + text);
    }
    for (const auto& [uid, text] : conflict_sides_) {
      if (!text.empty() && sides.count(uid) == 0) oracle_.conflict_noted(uid, "its conflict is no longer shown");
    }
    conflict_sides_ = std::move(sides);
    in_conflict_ = std::move(now);
    for (const std::string& uid : synced) {
      if (in_conflict_.count(uid) == 0) oracle_.user_synced(uid);
    }
    just_synced_ = false;
  }

  // Stops the server now and then for a stretch of actions, during which the user goes on working
  // (and the other client, which reaches the server directly, too); starts it again after it.
  void go_offline_or_back(std::size_t action) {
    if (offline_until_ != 0) {
      if (action < offline_until_) return;
      wait_for_push();
      proxy->set_offline(false);
      offline_until_ = 0;
      return;
    }
    if (std::uniform_real_distribution<double>(0.0, 1.0)(random_) >= kOfflineStartRate) return;
    wait_for_push();
    proxy->set_offline(true);
    ++offline_stretches_;
    offline_until_ =
        action + static_cast<std::size_t>(std::uniform_int_distribution<int>(5, kMaxOfflineActions)(random_));
  }

  Action pick() {
    static const std::vector<int> weights = action_weights();
    int total = 0;
    for (int weight : weights) total += weight;
    int draw = std::uniform_int_distribution<int>(0, total - 1)(random_);
    for (std::size_t i = 0;; ++i) {
      if (draw < weights[i]) return static_cast<Action>(i);
      draw -= weights[i];
    }
  }

  std::string marker(const char* kind) { return kind + prefix_ + std::to_string(++counter_); }
  std::string some_list() { return std::uniform_int_distribution<int>(0, 1)(random_) == 0 ? list_a : list_b; }

  // A random live task of the store (its key order makes the choice repeatable); none when empty.
  std::optional<tasks_core::Task> some_task(Store& s) {
    std::vector<const tasks_core::Task*> tasks;
    for (const auto& [key, task] : s.tasks) tasks.push_back(&task);
    if (tasks.empty()) return std::nullopt;
    std::sort(tasks.begin(), tasks.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    return *tasks[std::uniform_int_distribution<std::size_t>(0, tasks.size() - 1)(random_)];
  }

  void act(Action action) {
    switch (action) {
      case Action::Create:
      case Action::Subtask:
        return create(action == Action::Subtask);
      case Action::Edit:
      case Action::Complete:
        return edit(action == Action::Complete);
      case Action::Delete:
        return remove();
      case Action::Undo:
        return undo();
      case Action::Move:
        return move();
      case Action::Settle:
        return settle_one();
      case Action::Push:
        return push(std::uniform_int_distribution<int>(0, 9)(random_) < 3);
      case Action::Sync: {
        wait_for_push();
        auto run = run_sync(app->app);
        just_synced_ = run.ok();
        collect(run);
        return;
      }
      case Action::OtherEdit:
      case Action::OtherDelete:
        return other_changes(action == Action::OtherDelete);
      case Action::OtherCreate:
        return other_creates();
    }
  }

  // What the user sees of a task: its summary, list and description, by UID.
  struct Seen {
    std::string summary;
    std::string list;
    std::string description;
  };
  static std::map<std::string, Seen> seen(const Store& s) {
    std::map<std::string, Seen> out;
    for (const auto& [key, task] : s.tasks) out[task.uid] = Seen{task.summary, task.list_id, task.description};
    return out;
  }

  // Runs a user action on the store and notes what it did to every task: each task that went was
  // deleted by the user (having seen the description it had), each that came or changed its
  // summary holds the user's text, each that changed lists was moved.
  template <class F>
  void user_act(F action) {
    with_store([&](Store& s) {
      const auto before = seen(s);
      oracle_.note_shown_deletions([&](const std::string& uid) { return before.count(uid) != 0; });
      action(s);
      const auto after = seen(s);
      for (const auto& [uid, was] : before) {
        auto now = after.find(uid);
        if (now == after.end()) {
          oracle_.user_deleted(uid);
          if (was.description == oracle_.marker_of(uid)) oracle_.acknowledge(uid);
        } else if (now->second.summary != was.summary) {
          oracle_.user_wrote(uid, now->second.summary, now->second.list);
        } else if (now->second.list != was.list) {
          oracle_.user_moved(uid, now->second.list);
        }
      }
      for (const auto& [uid, is] : after) {
        if (before.count(uid) != 0 || restored_.count(uid) != 0) continue;
        oracle_.user_wrote(uid, is.summary, is.list);
        oracle_.acknowledge(uid);
      }
      restored_.clear();
    });
  }

  void create(bool subtask) {
    user_act([&](Store& s) {
      tasks_core::NewTask task;
      task.summary = marker("U");
      const std::string list = some_list();
      if (subtask) {
        auto parent = some_task(s);
        if (!parent) return;
        task.parent_uid = parent->uid;
      }
      (void)tasks_core::add_task(s, list, task);
    });
  }

  void edit(bool complete) {
    user_act([&](Store& s) {
      auto task = some_task(s);
      if (!task) return;
      tasks_core::TaskPatch patch;
      patch.summary = marker("U");
      if (complete) patch.status = tasks_core::TaskStatus::Completed;
      auto edited = tasks_core::edit_task(s, task->id, patch);
      // An edit of a task standing in a conflict between two texts goes onto the user's side of
      // it, which the store's task (the server's copy) does not show: the user wrote it all the same.
      const tasks_core::Task* stored = s.tasks.find(tasks_core::task_key(task->id));
      if (edited.ok() && (stored == nullptr || stored->summary != edited->task.summary)) {
        oracle_.user_wrote(edited->task.uid, edited->task.summary, edited->task.list_id);
      }
    });
  }

  void remove() {
    std::map<std::string, SoakOracle::Wish> wishes;  // of the tasks this deletion takes
    user_act([&](Store& s) {
      auto task = some_task(s);
      if (!task) return;
      const auto before = seen(s);
      for (const auto& [uid, was] : before) wishes[uid] = oracle_.wish_of(uid);
      auto token = tasks_core::tombstone_tasks(s, {task->id});
      if (!token.ok()) return;
      const auto after = seen(s);
      std::erase_if(wishes, [&](const auto& item) { return after.count(item.first) != 0; });
      tokens_.push_back(*token);
      undo_wishes_[*token] = wishes;
    });
  }

  void undo() {
    if (tokens_.empty()) return;
    const std::size_t back = std::min<std::size_t>(tokens_.size(), 3);
    const std::size_t index = tokens_.size() - 1 - std::uniform_int_distribution<std::size_t>(0, back - 1)(random_);
    const std::uint64_t token = tokens_[index];
    tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(index));
    user_act([&](Store& s) {
      const auto before = seen(s);
      std::set<std::string> deletions_in_conflict;  // UIDs whose conflict sets a deletion against theirs
      for (const auto& view : tasks_core::conflict_views(s)) {
        if (!view.mine && view.theirs) deletions_in_conflict.insert(view.theirs->uid);
      }
      if (!tasks_core::restore_deleted(s, token).ok()) return;
      // A task brought back is what it was before its deletion: the user's wish then holds again.
      for (const auto& [uid, is] : seen(s)) {
        if (before.count(uid) == 0 && undo_wishes_[token].count(uid) != 0) {
          oracle_.restore_wish(uid, undo_wishes_[token][uid], is.summary, is.list);
          restored_.insert(uid);
        }
      }
      // A task this deletion took that stayed in sight, in a conflict with another change: the undo
      // puts a text of the user's in the deletion's place there.
      for (const auto& view : tasks_core::conflict_views(s)) {
        if (view.mine && deletions_in_conflict.count(view.mine->uid) != 0 && before.count(view.mine->uid) != 0 &&
            undo_wishes_[token].count(view.mine->uid) != 0) {
          oracle_.user_withdrew_deletion(view.mine->uid, view.mine->summary, view.list_id);
        }
      }
    });
  }

  void move() {
    user_act([&](Store& s) {
      auto task = some_task(s);
      if (!task) return;
      (void)tasks_core::move_subtree(s, task->id, task->list_id == list_a ? list_b : list_a);
    });
  }

  void settle_one() {
    user_act([&](Store& s) {
      auto views = tasks_core::sort_conflict_views(tasks_core::conflict_views(s));
      if (views.empty()) return;
      const tasks_core::ConflictView view =
          views[std::uniform_int_distribution<std::size_t>(0, views.size() - 1)(random_)];
      const std::string uid = view.mine ? view.mine->uid : view.theirs->uid;
      const int choice = std::uniform_int_distribution<int>(0, 2)(random_);
      tasks_core::Resolution resolution{tasks_core::Resolution::Theirs{}};
      std::string merged;
      if (choice == 1) resolution.value = tasks_core::Resolution::Mine{};
      if (choice == 2) {
        tasks_core::TaskPatch patch;
        merged = marker("U");
        patch.summary = merged;
        resolution.value = tasks_core::Resolution::Merge{patch};
      }
      if (!tasks_core::settle_conflict(s, view.id, resolution).ok()) return;
      oracle_.acknowledge(uid);
      std::string list = view.list_id;
      for (const auto& [key, t] : s.tasks) {
        if (t.uid == uid) list = t.list_id;
      }
      if (choice == 0) {
        oracle_.user_accepts_server(uid);
      } else if (choice == 2) {
        oracle_.user_wrote(uid, merged, list);
      } else if (view.mine) {
        oracle_.user_wrote(uid, view.mine->summary, list);
      } else {
        oracle_.user_deleted(uid);
      }
      // This decision, not the wish the task had when it was deleted, is what an undo gives back.
      for (auto& [token, wishes] : undo_wishes_) {
        if (auto saved = wishes.find(uid); saved != wishes.end()) saved->second = oracle_.wish_of(uid);
      }
    });
  }

  // A push; in the background when `overlap`, so that the next actions happen while it is under way.
  void push(bool overlap) {
    wait_for_push();
    push_target_ = app->events->named("changes").size() + 1;
    local_change(app->app);
    if (!overlap) wait_for_push();
  }
  void wait_for_push() {
    if (push_target_ == 0) return;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (app->events->named("changes").size() < push_target_) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the push did not end";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    push_target_ = 0;
    note_conflicts();  // those the push met, before anything else happens
  }

  void collect(const tasks_core::Result<std::vector<std::string>>& run) {
    if (run.ok()) run_notices_.insert(run_notices_.end(), run->begin(), run->end());
  }

  // The other client changes the description of a random object of the two lists, or deletes it,
  // each under its entity tag.
  void other_changes(bool remove) {
    // Never while a request of the push is under way: the Baikal-like server checks a precondition
    // and stores the object in two steps, so two writes at once could both pass the check.
    wait_for_push();
    std::vector<std::string> hrefs = server_hrefs(list_a);
    for (std::string& href : server_hrefs(list_b)) hrefs.push_back(std::move(href));
    if (hrefs.empty()) return;
    auto found = server_object(hrefs[std::uniform_int_distribution<std::size_t>(0, hrefs.size() - 1)(random_)]);
    if (!found) return;
    const ServerObject object = std::move(*found);
    const std::string summary = summary_of_text(object.ics);
    if (remove) {
      const auto answer = other->send("DELETE", object.href, "", {"If-Match: " + object.etag});
      if (answer.status / 100 == 2) {
        oracle_.other_deleted(object.uid, summary,
                              object.href + " " + object.etag + " " + std::to_string(answer.status),
                              unanswered_deletions_->has(object.href, object.etag));
      }
      return;
    }
    const std::string described = marker("O");
    // A server may hand back the text with bare line feeds (as it was stored): read both line ends.
    std::string text = std::regex_replace(object.ics, std::regex("\r?\n"), "\r\n");
    text = std::regex_replace(text, std::regex("DESCRIPTION[;:][^\r\n]*(\r\n[ \t][^\r\n]*)*\r\n"), "");
    text = std::regex_replace(text, std::regex("END:VTODO"), "DESCRIPTION:" + described + "\r\nEND:VTODO");
    const auto answer = other->send("PUT", object.href, text,
                                    {"Content-Type: text/calendar; charset=utf-8", "If-Match: " + object.etag});
    if (answer.status / 100 == 2) {
      oracle_.other_described(
          object.uid, described,
          object.href + " " + object.etag + " " + std::to_string(answer.status) + " " + answer.etag);
    }
  }

  void other_creates() {
    wait_for_push();
    const std::string uid = "other-" + marker("T");
    const std::string described = marker("O");
    std::string text = vtodo_text(uid, "Theirs " + uid);
    text = std::regex_replace(text, std::regex("END:VTODO"), "DESCRIPTION:" + described + "\r\nEND:VTODO");
    const auto answer = other->send("PUT", some_list() + uid + ".ics", text,
                                    {"Content-Type: text/calendar; charset=utf-8", "If-None-Match: *"});
    if (answer.status / 100 == 2) oracle_.other_described(uid, described);
  }

  static std::string summary_of_text(const std::string& ics) {
    auto task = tasks_core::task_from_entry("/x.ics", "/", ics, false);
    return task.ok() ? task->summary : std::string();
  }

  // Pushes and synchronises without faults until nothing is pending and a run succeeds.
  void settle() {
    for (int round = 0; round < 8; ++round) {
      push(false);
      auto run = run_sync(app->app);
      collect(run);
      if (run.ok() && pending() == 0) break;
    }
    collect(run_sync(app->app));
  }

  std::map<std::string, std::vector<FinalCopy>> final_copies() {
    std::map<std::string, std::vector<FinalCopy>> copies;
    for (const std::string& list : {list_a, list_b}) {
      for (const ServerObject& object : server_objects(list)) {
        auto task = tasks_core::task_from_entry(object.href, list, object.ics, false);
        if (task.ok()) copies[object.uid].push_back({list, task->summary, task->description});
      }
    }
    return copies;
  }

  std::vector<std::string> notices() {
    std::vector<std::string> all = run_notices_;
    for (const auto& event : app->events->named("notices")) {
      for (const auto& text : event.payload) all.push_back(text.get<std::string>());
    }
    return all;
  }

  // The program's deletions that never reached the server (their connection closed first), by
  // path and the entity tag they named. Noted from the proxy's threads.
  class UnansweredDeletions {
   public:
    void note(const ServedRequest& request, const FaultDecision& decision) {
      if (request.method != "DELETE" || !decision.kind) return;
      if (*decision.kind != FaultKind::Cut && *decision.kind != FaultKind::Away && *decision.kind != FaultKind::Held)
        return;
      const auto tag = request.header("If-Match");
      if (!tag) return;
      std::lock_guard lock(mutex_);
      seen_.insert(key(request.target, *tag));
    }
    bool has(const std::string& href, const std::string& etag) const {
      std::lock_guard lock(mutex_);
      return seen_.count(key(href, etag)) != 0;
    }

   private:
    static std::string key(const std::string& href, const std::string& etag) {
      return tasks_core::href_key(tasks_core::href_path(href)) + " " + etag;
    }
    mutable std::mutex mutex_;
    std::set<std::string> seen_;
  };

  std::mt19937_64 random_;
  std::shared_ptr<UnansweredDeletions> unanswered_deletions_ = std::make_shared<UnansweredDeletions>();
  std::string prefix_;
  std::size_t counter_ = 0;
  SoakOracle oracle_;
  std::vector<std::uint64_t> tokens_;
  std::map<std::uint64_t, std::map<std::string, SoakOracle::Wish>> undo_wishes_;  // by undo token
  std::set<std::string> restored_;                                                // UIDs an undo just brought back
  std::vector<std::string> run_notices_;
  std::size_t push_target_ = 0;
  std::vector<std::size_t> request_marks_;             // the proxy's request count when each action began
  std::set<std::string> in_conflict_;                  // UIDs shown in a conflict after the last action
  std::map<std::string, std::string> conflict_sides_;  // the sides of each conflict shown then, by UID
  std::set<std::string> false_conflicts_;              // UIDs shown in a conflict nobody else can have caused
  bool just_synced_ = false;                           // a run has just succeeded
  std::size_t offline_until_ = 0;                      // the action that ends the stretch offline; 0: online
  std::size_t offline_stretches_ = 0;
  tasks_core::LogCapture log_;
};

RandomFaults::Rates rates_of(double unavailable, double dropped, double truncated, double refused_412, double slow,
                             double cut = 0, double away = 0, double held = 0) {
  RandomFaults::Rates rates;
  rates.unavailable = unavailable;
  rates.dropped = dropped;
  rates.truncated = truncated;
  rates.refused_412 = refused_412;
  rates.slow = slow;
  rates.cut = cut;
  rates.away = away;
  rates.held = held;
  return rates;
}

TEST_P(SoakServerTest, ServerUnavailable) { soak("503", rates_of(0.10, 0, 0, 0, 0)); }
TEST_P(SoakServerTest, DroppedAnswers) { soak("dropped", rates_of(0, 0.10, 0, 0, 0)); }
TEST_P(SoakServerTest, TruncatedAnswers) { soak("truncated", rates_of(0, 0, 0.10, 0, 0)); }
TEST_P(SoakServerTest, SpuriousPreconditionFailures) { soak("412", rates_of(0, 0, 0, 0.10, 0)); }
TEST_P(SoakServerTest, SlowRequests) { soak("slow", rates_of(0, 0, 0, 0, 0.03)); }
TEST_P(SoakServerTest, ServerStopped) { soak("offline", rates_of(0, 0, 0, 0, 0), true); }
TEST_P(SoakServerTest, ConnectionsCutBeforeTheServerAnswers) { soak("cut", rates_of(0, 0, 0, 0, 0, 0.10)); }
// The server goes away in the middle of requests (nothing listens, open connections cut, for a
// few seconds), and some requests are held unanswered until their connection closes.
TEST_P(SoakServerTest, ServerAwayMidRequest) { soak("away", rates_of(0, 0, 0, 0, 0, 0, 0.02, 0.02)); }
TEST_P(SoakServerTest, MixedFaults) { soak("mixed", rates_of(0.10, 0.05, 0.05, 0, 0.02), true); }

INSTANTIATE_TEST_SUITE_P(Servers, SoakServerTest, ::testing::Values("baikal", "radicale"),
                         [](const auto& info) { return info.param; });

}  // namespace
