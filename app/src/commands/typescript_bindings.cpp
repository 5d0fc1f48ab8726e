#include "commands/typescript_bindings.hpp"

#include <cctype>
#include <regex>
#include <set>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "commands/command_description.hpp"
#include "commands/typescript_records.hpp"

namespace quorvel {

namespace {

using tasks_core::CoreError;
using tasks_core::JsonValue;
using tasks_core::Result;

// The page's type of a value of the argument type (without the null a nullable one also takes).
std::string_view typescript_type(ArgumentType type) {
  switch (type) {
    case ArgumentType::Text:
    case ArgumentType::NullableText:
      return "string";
    case ArgumentType::Boolean:
      return "boolean";
    case ArgumentType::Unsigned64:
    case ArgumentType::NullableUnsigned32:
      return "number";
    case ArgumentType::TextList:
      return "string[]";
    case ArgumentType::ConnectArgs:
      return "ConnectArgs";
    case ArgumentType::NewTask:
      return "NewTask";
    case ArgumentType::TaskPatch:
      return "TaskPatch";
    case ArgumentType::TaskUpdates:
      return "TaskUpdate[]";
    case ArgumentType::Resolution:
      return "Resolution";
    case ArgumentType::SettingsPatch:
      return "SettingsPatch";
  }
  return "unknown";
}

Result<std::string_view> typescript_type(std::string_view type_name) {
  for (const ArgumentType type : argument_types()) {
    if (argument_type_name(type) == type_name) return typescript_type(type);
  }
  return CoreError::invalid("no page type for the argument type " + std::string(type_name));
}

// The page's type of an answer: a record (or a list of one, or one or none), a JSON type, texts by
// name, or unknown.
Result<std::string> answer_type(const std::string& answer) {
  if (answer.empty()) return std::string("unknown");
  if (answer == "null") return std::string("void");
  if (answer == "boolean" || answer == "string" || answer == "number") return answer;
  if (answer == "Record<string, string>") return answer;
  static const std::regex record("[A-Z][A-Za-z0-9]*(\\[\\]| \\| null)?");
  if (std::regex_match(answer, record)) return answer;
  return CoreError::invalid("no page type for the answer " + answer);
}

// The records a page type names, each of which the records' declarations must hold (TypeScript's
// own Record<K, V> aside).
void add_records(std::string_view type, std::set<std::string>& records) {
  static const std::regex name("\\b[A-Z][A-Za-z0-9]*\\b(?!<)");
  const std::string text(type);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it) {
    records.insert(it->str());
  }
}

bool is_identifier(const std::string& text) {
  static const std::regex identifier("[A-Za-z_$][A-Za-z0-9_$]*");
  // Words a parameter may not be named.
  static const std::set<std::string> reserved{
      "arguments", "await",      "break",     "case",   "catch",    "class",  "const",      "continue",
      "debugger",  "default",    "delete",    "do",     "else",     "enum",   "eval",       "export",
      "extends",   "false",      "finally",   "for",    "function", "if",     "implements", "import",
      "in",        "instanceof", "interface", "let",    "new",      "null",   "package",    "private",
      "protected", "public",     "return",    "static", "super",    "switch", "this",       "throw",
      "true",      "try",        "typeof",    "var",    "void",     "while",  "with",       "yield",
  };
  return std::regex_match(text, identifier) && !reserved.contains(text);
}

// "create_task" → "createTask", "event:listen" → "eventListen".
std::string camel_case(const std::string& name) {
  std::string out;
  bool upper = false;
  for (const char c : name) {
    if (c == '_' || c == ':') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

// A single-quoted string literal.
std::string single_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "'";
}

// A template literal of a message whose {placeholders} become the parameters of the same names.
std::string template_literal(std::string_view message) {
  std::string out = "`";
  for (std::size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if (c == '{') {
      const auto end = message.find('}', i);
      if (end != std::string_view::npos) {
        out += "${" + std::string(message.substr(i + 1, end - i - 1)) + "}";
        i = end;
        continue;
      }
    }
    if (c == '`' || c == '\\' || (c == '$' && i + 1 < message.size() && message[i + 1] == '{')) out += '\\';
    out += c;
  }
  return out + "`";
}

struct Parameter {
  std::string key;
  std::string type;  // the page's type, with "| null" when it may be null
  bool omittable;    // in the run of nullable arguments at the end
};

struct Binding {
  std::string name;    // the command's
  std::string method;  // the page's
  std::string answer;
  std::vector<Parameter> parameters;
};

Result<Binding> binding(const JsonValue& command, std::set<std::string>& records) {
  Binding out;
  out.name = command.at("name").get<std::string>();
  out.method = camel_case(out.name);
  if (!is_identifier(out.method)) return CoreError::invalid("the command " + out.name + " has no plain name");
  auto answer = answer_type(command.at("answer").get<std::string>());
  if (!answer.ok()) return std::move(answer).error();
  out.answer = *answer;
  add_records(out.answer, records);
  for (const JsonValue& argument : command.at("arguments")) {
    Parameter parameter;
    parameter.key = argument.at("key").get<std::string>();
    if (!is_identifier(parameter.key))
      return CoreError::invalid("the argument key " + parameter.key + " of " + out.name + " is no plain name");
    auto type = typescript_type(argument.at("type").get<std::string>());
    if (!type.ok()) return std::move(type).error();
    add_records(*type, records);
    const bool required = argument.at("required").get<bool>();
    parameter.type = std::string(*type) + (required ? "" : " | null");
    parameter.omittable = !required;
    out.parameters.push_back(std::move(parameter));
  }
  // Only the nullable arguments after the last required one may be left out.
  for (auto& parameter : out.parameters) {
    if (!parameter.omittable) {
      for (auto& before : out.parameters) {
        if (&before == &parameter) break;
        before.omittable = false;
      }
    }
  }
  return out;
}

std::string signature(const Binding& b) {
  std::string params;
  for (const Parameter& p : b.parameters) {
    if (!params.empty()) params += ", ";
    params += p.key + (p.omittable ? "?: " : ": ") + p.type;
  }
  return fmt::format("  {}({}): Promise<{}>;\n", b.method, params, b.answer);
}

std::string implementation(const Binding& b) {
  std::string names;
  std::string members;
  for (const Parameter& p : b.parameters) {
    if (!names.empty()) names += ", ";
    names += p.key;
    if (!members.empty()) members += ", ";
    members += p.omittable ? fmt::format("...({0} === undefined ? {{}} : {{ {0} }})", p.key) : p.key;
  }
  const std::string arguments = members.empty() ? "{}" : "{ " + members + " }";
  const std::string head = fmt::format("    {}: ({}) =>", b.method, names);
  const std::string body = fmt::format("call({}, {}),\n", single_quoted(b.name), arguments);
  // Lines of at most 120 characters, as elsewhere in the page's sources.
  if (head.size() + 1 + body.size() <= 121) return head + " " + body;
  return head + "\n      " + body;
}

std::string argument_data(const JsonValue& argument) {
  return fmt::format("{{ key: {}, type: {}, required: {} }}", single_quoted(argument.at("key").get<std::string>()),
                     single_quoted(argument.at("type").get<std::string>()), argument.at("required").get<bool>());
}

std::string command_data(const JsonValue& command) {
  std::string windows;
  for (const JsonValue& window : command.at("windows")) {
    if (!windows.empty()) windows += ", ";
    windows += single_quoted(window.get<std::string>());
  }
  const std::string name = command.at("name").get<std::string>();
  const std::string head =
      fmt::format("  {}: {{ runs: {}, windows: [{}], arguments: [", is_identifier(name) ? name : single_quoted(name),
                  single_quoted(command.at("runs").get<std::string>()), windows);
  const JsonValue& arguments = command.at("arguments");
  if (arguments.empty()) return head + "] },\n";
  std::string out = head + "\n";
  for (const JsonValue& argument : arguments) out += "    " + argument_data(argument) + ",\n";
  return out + "  ] },\n";
}

}  // namespace

Result<std::string> typescript_bindings(const JsonValue& description) {
  std::set<std::string> records;
  std::vector<Binding> bindings;
  for (const JsonValue& command : description.at("commands")) {
    auto made = binding(command, records);
    if (!made.ok()) return std::move(made).error();
    bindings.push_back(std::move(made).value());
  }
  const TypeScriptRecords types = typescript_records();
  for (const std::string& record : records) {
    if (!types.declares(record)) return CoreError::invalid("the page has no type " + record);
  }
  auto declarations = types.text();
  if (!declarations.ok()) return std::move(declarations).error();
  const JsonValue& messages = description.at("messages");

  std::string out;
  out += "// The program's commands as its command table declares them (app/src/commands/command_table.cpp):\n";
  out += "// the records they answer and read, as their field lists declare them beside each C++ type, the\n";
  out += "// bridge's refusal texts, how each argument reads, and one typed call per command.\n";
  out += "// Date texts: a whole day is \"yyyy-MM-dd\" (a local day, never an instant); a time is UTC\n";
  out += "// \"yyyy-MM-ddTHH:mm:ssZ\" or, when another client wrote it, a floating local \"yyyy-MM-ddTHH:mm:ss\".\n";
  out += "// Generated by quorvel-command-bindings: do not edit. After a change to the command table or to a\n";
  out += "// field list, write it again with `cmake --build build --target update-command-bindings`.\n";
  out += *declarations;
  // The bridge's refusal texts, each a function of the names it quotes.
  struct Refusal {
    const char* doc;
    const char* function;
    const char* parameters;
    const char* message;
  };
  static constexpr Refusal kRefusals[] = {
      {"The refusal of a call whose command the table does not hold.", "commandNotFoundMessage", "name: string",
       "commandNotFound"},
      {"The refusal of a call from a window the command is closed to.", "notAllowedMessage",
       "name: string, window: string", "notAllowed"},
      {"The refusal of a call that leaves out a required argument.", "missingArgumentMessage",
       "command: string, key: string", "missingArgument"},
      {"The refusal of an argument whose reader does not take its value; `description` is the reader's.",
       "invalidArgumentMessage", "command: string, key: string, description: string", "invalidArgument"},
  };
  for (const Refusal& refusal : kRefusals) {
    out +=
        fmt::format("\n/** {} */\nexport function {}({}): string {{\n  return {};\n}}\n", refusal.doc, refusal.function,
                    refusal.parameters, template_literal(messages.at(refusal.message).get<std::string>()));
  }

  out += "\n/**\n";
  out += " * The argument types: whether a call must give the key (a nullable one takes an absent key as\n";
  out += " * null), and the reader's words for what it expects, in the refusal of a value of another JSON type.\n";
  out += " */\nexport const argumentTypes = {\n";
  for (const auto& [name, type] : description.at("argumentTypes").items()) {
    out += fmt::format("  {}: {{ required: {}, expected: {} }},\n", name, type.at("required").get<bool>(),
                       single_quoted(type.at("expected").get<std::string>()));
  }
  out += "} as const;\n\nexport type ArgumentType = keyof typeof argumentTypes;\n";

  out += "\nexport interface ArgumentDescription {\n";
  out += "  readonly key: string;\n  readonly type: ArgumentType;\n  readonly required: boolean;\n}\n";
  out += "\nexport interface CommandDescription {\n";
  out += "  /**\n   * On the call (the main thread), as a task on the runtime's workers, on its network threads, or\n";
  out += "   * on the call in the bridge, over what it keeps for its pages (also before the application state).\n";
  out += "   */\n  readonly runs: 'call' | 'task' | 'network' | 'bridge';\n";
  out += "  /** The windows whose pages may call it. */\n  readonly windows: readonly string[];\n";
  out += "  /** In the order they are read: the first that fails is the answer. */\n";
  out += "  readonly arguments: readonly ArgumentDescription[];\n}\n";

  out += "\n/**\n";
  out += " * The keys of each record the program reads from the page, as its field list declares them:\n";
  out += " * whether a key must be given, and whether it takes null. Other keys are skipped.\n";
  out += " */\n" + types.argument_records();
  out += "\nexport type ArgumentRecord = keyof typeof argumentRecords;\n";

  out += "\n/** Every command, in the table's order. */\nexport const commands = {\n";
  for (const JsonValue& command : description.at("commands")) out += command_data(command);
  out +=
      "} as const satisfies Record<string, CommandDescription>;\n\nexport type CommandName = keyof typeof commands;\n";

  out += "\n/** Sends a command with its arguments; resolves with its answer. */\n";
  out += "export type CommandCaller = <T>(command: string, args: Record<string, unknown>) => Promise<T>;\n";
  out += "\n/**\n * One call per command, its arguments in the table's order. Nullable arguments at the end may be\n";
  out += " * left out: the call then does not send them.\n */\nexport interface CommandBindings {\n";
  for (const Binding& b : bindings) out += signature(b);
  out += "}\n";
  out += "\n/** The calls over `call`: each sends exactly the argument keys its command reads. */\n";
  out += "export function createCommandBindings(call: CommandCaller): CommandBindings {\n  return {\n";
  for (const Binding& b : bindings) out += implementation(b);
  out += "  };\n}\n";
  return out;
}

}  // namespace quorvel
