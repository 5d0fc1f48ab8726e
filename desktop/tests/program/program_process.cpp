/*
 * Starts the program under test with posix_spawn in an environment built by ProgramHome, then
 * drives and watches it from outside. ProgramHome makes its folders once; environment copies the
 * test's own environ, drops every name it sets or that a change names, then appends the folders
 * and the "NAME=value" changes, so a bare "NAME" removes that variable. Program owns the child:
 * wait polls it without blocking and keeps the exit code, and the destructor kills and reaps a
 * child whose end was never seen. The X helpers run xdotool, and eventually is the polling loop
 * the tests wait with.
 */
#include "program_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <thread>

extern char** environ;

namespace quorvel::test {

ProgramHome::ProgramHome() {
  // Each folder exists before any start; data_dir and log_dir lie one level deeper and are not
  // made here.
  for (const char* folder : {"data", "state", "config", "cache"}) std::filesystem::create_directories(home_ / folder);
}

std::vector<std::string> ProgramHome::environment(const std::vector<std::string>& changes) const {
  std::vector<std::string> out;
  const std::vector<std::pair<std::string, std::string>> folders{
      {"HOME", home_.path().string()},
      {"XDG_DATA_HOME", (home_ / "data").string()},
      {"XDG_STATE_HOME", (home_ / "state").string()},
      {"XDG_CONFIG_HOME", (home_ / "config").string()},
      {"XDG_CACHE_HOME", (home_ / "cache").string()},
  };
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  // A name is replaced when it is one of the five folder variables or named by any change: the
  // change "DISPLAY" drops DISPLAY from the copy and, having no '=', adds nothing back.
  auto replaced = [&](const std::string& name) {
    for (const auto& [folder, value] : folders) {
      if (folder == name) return true;
    }
    for (const std::string& change : changes) {
      if (name_of(change) == name) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry; ++entry) {
    if (!replaced(name_of(*entry))) out.emplace_back(*entry);
  }
  for (const auto& [folder, value] : folders) out.push_back(folder + "=" + value);
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) out.push_back(change);
  }
  return out;
}

Program::Program(const ProgramHome& home, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment_changes, const std::string& executable) {
  const std::string& program = executable;
  // argv and envp point into strings that outlive the posix_spawn call; the const_cast is needed
  // because posix_spawn takes char* const[].
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> environment = home.environment(environment_changes);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The program's own output (its log lines) is not read here.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only stdout is redirected; stderr stays the test's own.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawn does no PATH search, so executable must be a path; it answers an error number
  // rather than setting errno, hence strerror(spawned).
  const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    // A pid of -1 makes signal, wait and the destructor do nothing.
    pid_ = -1;
  }
}

Program::~Program() {
  // A kept exit code means the child was already reaped, so its pid may belong to another process
  // by now and is left alone.
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

void Program::signal(int number) const {
  if (pid_ > 0) ::kill(pid_, number);
}

std::optional<int> Program::wait(std::chrono::seconds patience) {
  if (exit_code_) return exit_code_;
  if (pid_ <= 0) return std::nullopt;
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < give_up) {
    int status = 0;
    // Polled every 50 ms with WNOHANG; after the patience runs out the child keeps running and a
    // later wait may still catch its end.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // A signal's end maps as the shell does: SIGTERM (15) gives 143 and SIGKILL (9) gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

std::optional<std::string> xdotool(const std::vector<std::string>& arguments) {
  std::string command = "xdotool";
  // Each argument is wrapped in single quotes for the shell; as with command_output, a nonzero
  // exit gives none.
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (::pclose(pipe) != 0) return std::nullopt;
  return output;
}

std::optional<std::string> visible_window(pid_t pid, const std::string& title) {
  // --name takes a regex, anchored at both ends so "Quorvel" matches only that title, while a
  // caller may pass a pattern such as "Quick add.*"; --all makes the pid, visibility and name
  // conditions all apply.
  auto found = xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + title + "$"});
  if (!found || found->empty()) return std::nullopt;
  // When several windows match, only the first id printed is answered.
  return found->substr(0, found->find('\n'));
}

bool eventually(const std::function<bool()>& check) {
  // A deadline, not a timed check: check runs at once and then every 100 ms.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!check()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const Geometry& geometry) {
  return out << geometry.width << "x" << geometry.height << "+" << geometry.x << "+" << geometry.y;
}

// With --shell xdotool prints lines such as X=150, Y=120, WIDTH=900 and HEIGHT=600 beside others
// like WINDOW and SCREEN; lines without '=' and names not wanted are skipped.
std::optional<Geometry> geometry_of(const std::string& window) {
  auto shell = xdotool({"getwindowgeometry", "--shell", window});
  if (!shell) return std::nullopt;
  Geometry geometry;
  int found = 0;
  std::size_t at = 0;
  while (at < shell->size()) {
    const std::size_t end = shell->find('\n', at);
    const std::string line = shell->substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? shell->size() : end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    // atoi gives 0 for text that is not a number.
    const int value = std::atoi(line.c_str() + equals + 1);
    if (name == "X") geometry.x = value, ++found;
    if (name == "Y") geometry.y = value, ++found;
    if (name == "WIDTH") geometry.width = value, ++found;
    if (name == "HEIGHT") geometry.height = value, ++found;
  }
  // found counts the wanted names seen, so a reply missing one of X, Y, WIDTH or HEIGHT gives
  // none.
  if (found != 4) return std::nullopt;
  return geometry;
}

}  // namespace quorvel::test
