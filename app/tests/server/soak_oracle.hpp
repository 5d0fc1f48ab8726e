// What the soak's user and the other client did to each task, and the check of a settled account
// against it: every user action is on the server, in a shown conflict or in a notice, and nothing
// the other client wrote is gone unless the user chose so after seeing it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "store/conflicts.hpp"

namespace quorvel::test {

// A task as the server holds it at the end, by UID.
struct FinalCopy {
  std::string list;  // the list's path
  std::string summary;
  std::string description;
};

class SoakOracle {
 public:
  struct Figures {
    std::size_t lost_edits = 0;         // a user action found nowhere
    std::size_t silent_overwrites = 0;  // the other client's change gone without the user's choice
    std::size_t undone_deletions = 0;   // the other client's deletion undone without being shown
    // The other client deleted the very version the program was deleting (a move's old copy, or
    // the user's own deletion) after the program's request went unanswered: the server removed it
    // once, and no request can tell the program whose removal that was. When the program then
    // carries the user's wish on as if its own deletion had arrived, that is counted here, not as
    // an undone deletion: the trade made for every write whose answer is lost.
    std::size_t deletions_met_unanswered = 0;
    std::vector<std::string> problems;
  };

  // Numbers the events noted from now on (the action they belong to).
  void set_step(std::size_t step) { step_ = step; }

  // The user's store holds the task as the server has it (a run just fetched it, nothing pending,
  // no conflict): a change of the other client's made before now is in that copy.
  void user_synced(const std::string& uid) { records_[uid].synced_step = step_; }
  // A conflict is shown for the task: it is false when the other client wrote nothing to the task
  // since the user's last synced copy of it (nobody else can have met the user's change). Answers
  // true, and notes it, for a false one.
  bool conflict_shown(const std::string& uid) {
    Record& record = records_[uid];
    if (record.other_step > record.synced_step) return false;
    note(uid, "a conflict was shown though the other client did not touch it");
    return true;
  }
  // Notes, for the story only, what a conflict of the task shows now.
  void conflict_noted(const std::string& uid, const std::string& what) { note(uid, what); }
  // What was noted about the task, in order.
  std::vector<std::string> events_of(const std::string& uid) const {
    auto it = records_.find(uid);
    return it == records_.end() ? std::vector<std::string>{} : it->second.events;
  }

  // The user's latest wish for the task: this summary in this list.
  void user_wrote(const std::string& uid, const std::string& summary, const std::string& list) {
    note(uid, "user wrote " + summary + " in " + list);
    Record& record = records_[uid];
    record.user = WishKind::Text;
    record.summary = summary;
    record.latest_summary = summary;
    record.list = list;
  }
  void user_moved(const std::string& uid, const std::string& list) {
    note(uid, "user moved it to " + list);
    Record& record = records_[uid];
    if (record.user == WishKind::Text) record.list = list;
  }
  void user_deleted(const std::string& uid) {
    note(uid, "user deleted it");
    records_[uid].user = WishKind::Deleted;
  }
  // The user's wish for a task as it stands, to be given back when a deletion is undone: an undo
  // brings back the task with the newest text it had (the user's latest text, when the wish was a
  // text), not a new text of the user's.
  struct Wish {
    int kind = 0;
    std::string summary;
    std::string list;
  };
  Wish wish_of(const std::string& uid) const {
    auto it = records_.find(uid);
    if (it == records_.end()) return {};
    return Wish{static_cast<int>(it->second.user), it->second.summary, it->second.list};
  }
  // A wish to have it deleted (a choice made after the deletion) gives way to the task as it
  // comes back: `summary` in `list`.
  void restore_wish(const std::string& uid, const Wish& wish, const std::string& summary, const std::string& list) {
    note(uid, "user undid its deletion");
    Record& record = records_[uid];
    record.user = static_cast<WishKind>(wish.kind);
    record.summary =
        record.user == WishKind::Text && !record.latest_summary.empty() ? record.latest_summary : wish.summary;
    record.list = wish.list;
    if (record.user == WishKind::Deleted) {
      record.user = WishKind::Text;
      record.summary = summary;
      record.list = list;
    }
    // The other client deleted the copy holding that very text meanwhile, as if after the user.
    if (record.user == WishKind::Text && record.other == Change::Deleted && record.deleted_summary == record.summary) {
      record.user = WishKind::Any;
    }
    // The user's list had already lost the task to the other client's deletion: bringing it back
    // is the user's choice, made after seeing it go.
    if (record.other == Change::Deleted && record.deletion_shown) {
      note(uid, "user had seen the other client's deletion");
      record.acknowledged = true;
    }
  }

  // An undo took back the user's deletion of a task still in sight: the deletion had met another
  // change, which brought the task back in a conflict, and that conflict now holds `summary` in
  // `list` as the user's side instead of the deletion. That is the user's wish from now on.
  void user_withdrew_deletion(const std::string& uid, const std::string& summary, const std::string& list) {
    note(uid, "user undid its deletion, which a conflict held");
    Record& record = records_[uid];
    record.user = WishKind::Text;
    record.summary = summary;
    record.list = list;
    // The other client deleted the copy holding that very text meanwhile, as if after the user.
    if (record.other == Change::Deleted && record.deleted_summary == summary) record.user = WishKind::Any;
  }

  // Before a user action: each task the other client deleted that the user's list no longer
  // holds, though the user did not delete it, has gone from the user's sight.
  template <class Present>
  void note_shown_deletions(const Present& present) {
    for (auto& [uid, record] : records_) {
      if (record.other == Change::Deleted && !record.acknowledged && record.user != WishKind::Deleted &&
          !present(uid)) {
        record.deletion_shown = true;
      }
    }
  }

  // The user took whatever the server holds (kept the server's side of a conflict). The text the
  // user had written is given up with it: an undo no longer owes it, only what the task has since.
  void user_accepts_server(const std::string& uid) {
    note(uid, "user kept the server's side");
    Record& record = records_[uid];
    record.user = WishKind::Any;
    record.latest_summary.clear();
  }
  // The user decided on the task after seeing the other client's latest change.
  void acknowledge(const std::string& uid) {
    note(uid, "user saw the other client's change");
    records_[uid].acknowledged = true;
  }

  // The other client's change that the server accepted. `summary_seen` is the summary of the copy
  // it changed: when that is the user's latest text, the user's wish was on the server and the
  // other client built on it.
  void other_described(const std::string& uid, const std::string& marker, const std::string& where = "") {
    note(uid, "other wrote " + marker + " " + where);
    Record& record = records_[uid];
    record.other = Change::Description;
    record.program_deleting = false;
    record.other_step = step_;
    record.marker = marker;
    record.acknowledged = false;
  }
  // `program_deleting`: the program's own deletion of that very version went unanswered before.
  void other_deleted(const std::string& uid, const std::string& summary_seen, const std::string& where = "",
                     bool program_deleting = false) {
    note(uid, "other deleted it (it had " + summary_seen + ") " + where +
                  (program_deleting ? " after the program's deletion of that version went unanswered" : ""));
    Record& record = records_[uid];
    record.other = Change::Deleted;
    record.program_deleting = program_deleting;
    record.other_step = step_;
    record.deleted_summary = summary_seen;
    record.acknowledged = false;
    record.deletion_shown = false;
    if (record.user == WishKind::Text && record.summary == summary_seen) record.user = WishKind::Any;
  }

  // The latest description marker the other client wrote for the task; "" when none.
  std::string marker_of(const std::string& uid) const {
    auto it = records_.find(uid);
    return it != records_.end() && it->second.other == Change::Description ? it->second.marker : std::string();
  }
  bool other_deleted_last(const std::string& uid) const {
    auto it = records_.find(uid);
    return it != records_.end() && it->second.other == Change::Deleted;
  }

  Figures check(const std::map<std::string, std::vector<FinalCopy>>& server,
                const std::vector<tasks_core::ConflictView>& shown, const std::vector<std::string>& notices) const {
    Figures figures;
    for (const auto& [uid, record] : records_) {
      const auto found = server.find(uid);
      const FinalCopy* copy = found != server.end() && !found->second.empty() ? &found->second.front() : nullptr;
      const tasks_core::ConflictView* conflict = conflict_of(shown, uid);

      bool user_ok = true;
      if (record.user == WishKind::Text) {
        const bool on_server = copy != nullptr && copy->summary == record.summary && copy->list == record.list;
        const bool in_conflict = conflict != nullptr && conflict->mine && conflict->mine->summary == record.summary;
        user_ok = on_server || in_conflict || in_notice(notices, record.summary);
      } else if (record.user == WishKind::Deleted) {
        user_ok = copy == nullptr || conflict != nullptr;
      }
      if (!user_ok) {
        ++figures.lost_edits;
        figures.problems.push_back("lost: " + uid + " " + wish_text(record) + "; server: " + copy_text(copy));
      }

      bool other_ok = true;
      if (!record.acknowledged && record.other == Change::Description) {
        // On the server, or on either side of a shown conflict (the user's text built on it).
        other_ok = (copy != nullptr && copy->description == record.marker) ||
                   (conflict != nullptr && conflict->theirs && conflict->theirs->description == record.marker) ||
                   (conflict != nullptr && conflict->mine && conflict->mine->description == record.marker);
      } else if (!record.acknowledged && record.other == Change::Deleted) {
        other_ok = copy == nullptr || conflict != nullptr;
        // The object is back on the server though the user never chose so after seeing the
        // deletion: whatever conflict is shown, it does not show that deletion.
        if (copy != nullptr && record.program_deleting) {
          ++figures.deletions_met_unanswered;
          other_ok = true;
        } else if (copy != nullptr) {
          ++figures.undone_deletions;
          figures.problems.push_back("undone deletion: " + uid + "; server: " + copy_text(copy));
        }
      }
      if (!other_ok) {
        ++figures.silent_overwrites;
        figures.problems.push_back("overwritten: " + uid + " other's " +
                                   (record.other == Change::Deleted ? std::string("deletion") : record.marker) +
                                   "; server: " + copy_text(copy));
      }
    }
    return figures;
  }

 private:
  enum class WishKind { Any, Text, Deleted };
  enum class Change { None, Description, Deleted };
  struct Record {
    WishKind user = WishKind::Any;
    std::string summary;
    std::string latest_summary;  // the last text the user wrote for it
    std::string list;
    Change other = Change::None;
    std::string marker;
    std::string deleted_summary;    // of the copy the other client deleted
    bool deletion_shown = false;    // the user's list has lost the task to that deletion
    bool program_deleting = false;  // that deletion met the program's own unanswered one
    bool acknowledged = true;
    std::size_t other_step = 0;   // the action of the other client's latest change to it; 0: none
    std::size_t synced_step = 0;  // the action after which the user's store last held the server's copy
    std::vector<std::string> events;
  };

  void note(const std::string& uid, const std::string& what) {
    records_[uid].events.push_back("#" + std::to_string(step_) + " " + what);
  }

  static const tasks_core::ConflictView* conflict_of(const std::vector<tasks_core::ConflictView>& shown,
                                                     const std::string& uid) {
    for (const auto& view : shown) {
      if ((view.mine && view.mine->uid == uid) || (view.theirs && view.theirs->uid == uid)) return &view;
    }
    return nullptr;
  }
  static bool in_notice(const std::vector<std::string>& notices, const std::string& summary) {
    const std::string quoted = "\u201C" + summary + "\u201D";
    for (const std::string& notice : notices) {
      if (notice.find(quoted) != std::string::npos) return true;
    }
    return false;
  }
  static std::string wish_text(const Record& record) {
    if (record.user == WishKind::Deleted) return "deleted";
    return "\"" + record.summary + "\" in " + record.list;
  }
  static std::string copy_text(const FinalCopy* copy) {
    return copy == nullptr ? "none" : "\"" + copy->summary + "\" / \"" + copy->description + "\" in " + copy->list;
  }

  std::map<std::string, Record> records_;
  std::size_t step_ = 0;
};

}  // namespace quorvel::test
