// quorvel-command-bindings: prints the page's typed command bindings made from the command table
// (or, with --json, the command description they are made from); --write FILE writes the bindings
// to FILE instead. A build tool: never part of the program.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "commands/command_description.hpp"
#include "commands/typescript_bindings.hpp"

int main(int argc, char** argv) {
  const std::string_view usage = "usage: quorvel-command-bindings [--json | --write FILE]\n";
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc > 3 || (!mode.empty() && mode != "--json" && mode != "--write") || (mode == "--write") != (argc == 3)) {
    std::cerr << usage;
    return 2;
  }
  auto description = quorvel::command_description();
  if (!description.ok()) {
    std::cerr << "quorvel-command-bindings: " << tasks_core::core_error_message(description.error()) << "\n";
    return 1;
  }
  if (mode == "--json") {
    std::cout << tasks_core::to_json_text(*description, 2) << "\n";
    return 0;
  }
  auto bindings = quorvel::typescript_bindings(*description);
  if (!bindings.ok()) {
    std::cerr << "quorvel-command-bindings: " << tasks_core::core_error_message(bindings.error()) << "\n";
    return 1;
  }
  if (mode != "--write") {
    std::cout << *bindings;
    return std::cout.flush() ? 0 : 1;
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << *bindings;
  file.close();
  if (!file) {
    std::cerr << "quorvel-command-bindings: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
