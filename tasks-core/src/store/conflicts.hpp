// Open synchronisation conflicts: settling one (keep the server's version, keep ours, or merge) and the views the UI compares.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "model/task_requests.hpp"
#include "store/store.hpp"

namespace tasks_core {

// How the user settles a conflict.
struct Resolution {
  struct Theirs {};  // keep the server's version
  struct Mine {};    // keep the local version
  struct Merge {     // apply a patch built by the UI from both sides
    TaskPatch patch;
  };
  std::variant<Theirs, Mine, Merge> value;
};

// One conflict as the UI sees it.
struct ConflictView {
  std::string id;              // the conflict's href
  std::string list_id;         // the conflict's list id
  std::optional<Task> mine;    // the refused local text read as a task
  std::optional<Task> theirs;  // the task the store holds under the conflict's key
  std::string at;

  bool operator==(const ConflictView&) const = default;
};

// A conflict view's JSON object in the snapshot: mine and theirs are null when missing.
constexpr auto field_list(const ConflictView*) {
  using enum FieldUse;
  return fields("ConflictView", Field{"id", &ConflictView::id, required},
                Field{"listId", &ConflictView::list_id, required}, Field{"mine", &ConflictView::mine},
                Field{"theirs", &ConflictView::theirs}, Field{"at", &ConflictView::at, required});
}

// Settles the conflict of a task id. NotFound "This conflict was already settled" when there is
// none. Keeping the local text checks the conflict's list first; a merge is an edit of the server's
// copy, the patch holding the fields picked from the user's side (its errors are answered and the
// conflict stays); keeping a local deletion deletes the task with its subtasks. Every failure
// leaves the store, the conflict included, as it was. On success the conflict is gone, the task
// delivered again, the revision raised and the store marked dirty.
Status settle_conflict(Store& store, std::string_view id, const Resolution& resolution);

// The view of every conflict the UI is shown, in the map's order: awaiting conflicts and those
// with neither side are left out.
std::vector<ConflictView> conflict_views(const Store& store);

// Orders views by `at`, then by `id`, both compared byte by byte.
std::vector<ConflictView> sort_conflict_views(std::vector<ConflictView> views);

}  // namespace tasks_core
