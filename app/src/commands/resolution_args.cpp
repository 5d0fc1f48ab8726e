/*
 * Reads the resolve_conflict `resolution` argument, choosing theirs, mine, or a merge that carries
 * a TaskPatch.
 */
#include "commands/resolution_args.hpp"

#include <utility>

#include "model/task_patch.hpp"

namespace quorvel {

using tasks_core::CoreError;
using tasks_core::JsonValue;
using tasks_core::Resolution;
using tasks_core::Result;

Result<Resolution> read_resolution(const JsonValue& value) {
  // The checks run in order, so the first failing step decides which error the page reads.
  if (!value.is_object()) return tasks_core::json_invalid_type(value, "an object with keep: mine, theirs or merge");
  const auto keep = value.find("keep");
  if (keep == value.end()) return CoreError::invalid("missing field `keep`");
  if (!keep->is_string()) return tasks_core::json_invalid_type(*keep, "mine, theirs or merge");

  const std::string& word = keep->get_ref<const std::string&>();
  // The words are compared exactly, so "Theirs" falls to the unknown-variant error.
  if (word == "theirs") return Resolution{Resolution::Theirs{}};
  if (word == "mine") return Resolution{Resolution::Mine{}};
  if (word == "merge") {
    const auto patch = value.find("patch");
    if (patch == value.end()) return CoreError::invalid("missing field `patch` for keep: merge");
    auto read = tasks_core::read_task_patch(*patch);
    // An unreadable patch is answered with the TaskPatch reader's own error, unchanged.
    if (!read.ok()) return std::move(read).error();
    return Resolution{Resolution::Merge{std::move(read).value()}};
  }
  return CoreError::invalid("unknown variant `" + word + "`, expected one of `theirs`, `mine`, `merge`");
}

}  // namespace quorvel
