// How the "resolve_conflict" command reads its `resolution` argument: an object tagged by "keep".
#pragma once

#include "base/result.hpp"
#include "json/json_strict.hpp"
#include "store/conflicts.hpp"

namespace quorvel {

// {"keep": "theirs"}, {"keep": "mine"} or {"keep": "merge", "patch": <TaskPatch>}; other keys are
// ignored (a "patch" beside "theirs" or "mine" is not read). Refusals are CoreError::Invalid with
// the reader's message:
//   not an object           "invalid type: string \"x\", expected an object with keep: mine, theirs or merge"
//   no "keep"               "missing field `keep`"
//   "keep" not a text       "invalid type: integer `1`, expected mine, theirs or merge"
//   another word            "unknown variant `x`, expected one of `theirs`, `mine`, `merge`"
//   "merge" without "patch" "missing field `patch` for keep: merge"
//   a patch that does not read: the TaskPatch reader's message.
// A key given twice is refused by the strict JSON reader before this one runs.
tasks_core::Result<tasks_core::Resolution> read_resolution(const tasks_core::JsonValue& value);

}  // namespace quorvel
