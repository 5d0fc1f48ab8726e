/*
 * Collects the TypeScript declarations of the records and enumerations that cross the bridge, and
 * writes them as text. The templates of TypeScriptRecords walk each type and hand every finished
 * declaration to add, which keeps the names in the order first reached and one text for each way.
 * text joins those declarations, and argument_records lists the keys of the records read from the
 * page.
 */
#include "commands/typescript_records.hpp"

#include "commands/command_table.hpp"
#include "reminders/due_reminders.hpp"

namespace quorvel {

namespace {

using tasks_core::CoreError;
using tasks_core::Result;

}  // namespace

std::string TypeScriptRecords::add(const std::string& name, Crossing way, std::string declaration, bool both_ways) {
  // try_emplace leaves an existing entry alone, so a name is queued in order_ only the first time
  // it is met.
  auto [it, inserted] = declared_.try_emplace(name);
  if (inserted) order_.push_back(name);
  Declared& held = it->second;
  // Enumerations pass both_ways, which fills both slots at once. For a record, a later declaration
  // of a way already held is dropped.
  if (both_ways || way == Crossing::Answer) {
    if (held.answer.empty()) held.answer = declaration;
  }
  if (both_ways || way == Crossing::Argument) {
    if (held.argument.empty()) held.argument = std::move(declaration);
  }
  return name;
}

Result<std::string> TypeScriptRecords::text() const {
  std::string out;
  for (const std::string& name : order_) {
    const Declared& held = declared_.at(name);
    // A name met both ways must have come out the same both ways. For example, an optional field
    // reads `k: T | null` as an answer but `k?: T | null` as an argument, which differ and fail
    // here.
    if (!held.answer.empty() && !held.argument.empty() && held.answer != held.argument) {
      return CoreError::invalid("the record " + name + " reads other keys than it is written with");
    }
    out += "\n" + (held.answer.empty() ? held.argument : held.answer);
  }
  return out;
}

std::string TypeScriptRecords::argument_records() const {
  std::string out = "export const argumentRecords = {\n";
  for (const std::string& name : order_) {
    const auto it = argument_keys_.find(name);
    // Only records reached as arguments have keys, so answer-only records are left out.
    if (it == argument_keys_.end()) continue;
    out += "  " + name + ": {\n";
    for (const ArgumentKey& key : it->second) {
      out += "    " + key.key + ": { required: " + (key.required ? "true" : "false") +
             ", nullable: " + (key.nullable ? "true" : "false") + " },\n";
    }
    out += "  },\n";
  }
  return out + "} as const;\n";
}

TypeScriptRecords typescript_records() {
  TypeScriptRecords records;
  for (const CommandRow& row : command_table()) row.declare_types(records);
  // The payloads of the events that no command answers.
  records.declare<tasks_core::DueReminder>(Crossing::Answer);
  return records;
}

}  // namespace quorvel
