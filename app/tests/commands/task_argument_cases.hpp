// The task records' refusals as the task commands answer them: (command, arguments, answer).
#pragma once

#include <vector>

namespace quorvel::test {

// One refusal row: the command name, its raw JSON argument text, and the exact error text the
// command must answer, which names the argument and, where there is one, the offending key.
struct TaskArgumentRefusal {
  const char* command;
  const char* arguments;
  const char* answer;
};

// The table is built once, on first call, as a function-local static and returned by reference.
// Every caller therefore shares one vector that lives until the program ends.
inline const std::vector<TaskArgumentRefusal>& task_argument_refusals() {
  // The rows probe integer limits one step past each type: 4294967296 is 2^32, 256 is one past the
  // u8 range, and 9223372036854775808 is 2^63. They also cover floats where integers are required,
  // even 2.0. Other rows cover reminder shapes that lack "at" or a numeric offset with a known
  // "related", a status written in the wrong case, duplicate keys, a null or array patch, and a
  // missing id. In the update_tasks batch, a bad second element refuses the whole argument.
  static const std::vector<TaskArgumentRefusal> cases = {
      {"update_task", R"({"id":"/t.ics","patch":{"plannedMinutes":-5}})",
       R"(Invalid argument "patch" for command update_task: invalid value: integer `-5`, expected u32 for key `plannedMinutes`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"plannedMinutes":4294967296}})",
       R"(Invalid argument "patch" for command update_task: invalid value: integer `4294967296`, expected u32 for key `plannedMinutes`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"priority":256}})",
       R"(Invalid argument "patch" for command update_task: invalid value: integer `256`, expected u8 for key `priority`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"priority":-1}})",
       R"(Invalid argument "patch" for command update_task: invalid value: integer `-1`, expected u8 for key `priority`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"priority":2.0}})",
       R"(Invalid argument "patch" for command update_task: invalid type: floating point `2.0`, expected u8 for key `priority`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"sortOrder":9223372036854775808}})",
       R"(Invalid argument "patch" for command update_task: invalid value: integer `9223372036854775808`, expected i64 for key `sortOrder`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"reminders":[{"related":"due"}]}})",
       R"(Invalid argument "patch" for command update_task: a reminder must be an object with at, or with offset and related for key `reminders`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"reminders":[{"offset":"-600"}]}})",
       R"(Invalid argument "patch" for command update_task: a reminder must be an object with at, or with offset and related for key `reminders`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"reminders":[{"offset":-300.0}]}})",
       R"(Invalid argument "patch" for command update_task: a reminder must be an object with at, or with offset and related for key `reminders`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"reminders":[{"offset":0,"related":"later"}]}})",
       R"(Invalid argument "patch" for command update_task: a reminder must be an object with at, or with offset and related for key `reminders`)"},
      {"update_task", R"({"id":"/t.ics","patch":{"status":"Completed"}})",
       "Invalid argument \"patch\" for command update_task: unknown variant `Completed`, expected one of "
       "`needs-action`, "
       "`in-process`, `completed`, `cancelled` for key `status`"},
      {"update_task", R"({"id":"/t.ics","patch":{"summary":"a","summary":"b"}})",
       R"(Invalid argument "patch" for command update_task: duplicate field `summary`)"},
      {"update_task", R"({"id":"/t.ics","patch":null})",
       R"(Invalid argument "patch" for command update_task: invalid type: null, expected an object of task changes)"},
      {"update_task", R"({"id":"/t.ics","patch":["x"]})",
       R"(Invalid argument "patch" for command update_task: invalid type: sequence, expected an object of task changes)"},
      {"update_task", R"({"patch":{}})", R"(Command update_task is missing the required argument "id")"},
      {"create_task", R"({"listId":"/l/","task":{"categories":null}})",
       R"(Invalid argument "task" for command create_task: invalid type: null, expected a sequence for key `categories`)"},
      {"create_task", R"({"listId":"/l/","task":{"summary":null}})",
       R"(Invalid argument "task" for command create_task: invalid type: null, expected a string for key `summary`)"},
      {"create_task", R"({"listId":"/l/","task":5})",
       R"(Invalid argument "task" for command create_task: invalid type: integer `5`, expected an object describing the new task)"},
      {"update_tasks", R"({"updates":[{"id":"/t.ics"}]})",
       R"(Invalid argument "updates" for command update_tasks: missing field `patch`)"},
      {"update_tasks", R"({"updates":[{"id":"/t.ics","patch":{}},{"patch":{}}]})",
       R"(Invalid argument "updates" for command update_tasks: missing field `id`)"},
      {"update_tasks", R"({"updates":["x"]})",
       R"(Invalid argument "updates" for command update_tasks: invalid type: string "x", expected an object with id and patch)"},
      {"update_tasks", R"({"updates":[{"id":"/t.ics","patch":null}]})",
       R"(Invalid argument "updates" for command update_tasks: invalid type: null, expected an object of task changes for key `patch`)"},
      {"update_tasks", R"({"updates":{"id":"/t.ics","patch":{}}})",
       R"(Invalid argument "updates" for command update_tasks: invalid type: map, expected a sequence)"},
  };
  // Callers may keep references to the rows, since the static vector is never changed after it is
  // built.
  return cases;
}

}  // namespace quorvel::test
