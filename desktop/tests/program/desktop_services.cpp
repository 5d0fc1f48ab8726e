/*
 * Starts and stops the helper processes the program's tests lean on, and reads the desktop state
 * they leave. gdbus_call builds a shell command with each word single-quoted and runs it through
 * command_output, which answers stdout only when the command exits with 0. MockService and
 * KeyringDaemon fork a child that takes a bus name, wait through eventually until the bus daemon
 * reports an owner, and on destruction send SIGTERM and reap it. calls and menu_layout read GLib's
 * printed form of replies by text search and regexes, and the X helpers run xprop and xwininfo or
 * open an Xlib connection of their own.
 */
#include "desktop_services.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <utility>

#include "program_process.hpp"

// Last: Xlib names (None, Status) clash with those of the test framework.
#include <X11/Xlib.h>

namespace quorvel::test {

namespace {

// Wraps text in single quotes for /bin/sh and turns each quote inside into '\'' (close, escaped
// quote, reopen): it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// gdbus prints the reply as "(true,)" or "(false,)", so a search for "true" answers it; a failed
// call counts as no owner.
bool name_has_owner(const std::string& name) {
  auto answer =
      gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", {name});
  return answer && answer->find("true") != std::string::npos;
}

}  // namespace

std::optional<std::string> command_output(const std::string& command) {
  // popen runs the command through /bin/sh; stderr goes to /dev/null so it never mixes into the
  // answered text.
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // pclose answers the wait status, so a nonzero exit or a death by signal gives none even when
  // some output was read.
  if (::pclose(pipe) != 0) return std::nullopt;
  return output;
}

std::optional<std::string> gdbus_call(const std::string& destination, const std::string& path,
                                      const std::string& method, const std::vector<std::string>& arguments) {
  std::string command = "gdbus call --session --dest " + quoted(destination) + " --object-path " + quoted(path) +
                        " --method " + quoted(method);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  return command_output(command);
}

MockService::MockService(std::string name, std::string path, std::vector<std::string> arguments)
    : name_(std::move(name)), path_(std::move(path)) {
  std::vector<std::string> all{"/usr/bin/python3"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  // The child execs python3 with the argv built from the copied vector and its stdout sent to
  // /dev/null; 127 after a failed exec is the shell's code for a command that could not run.
  pid_ = ::fork();
  if (pid_ == 0) {
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::freopen("/dev/null", "w", stdout);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Construction never throws: a failed fork, or a service that never takes its name within
  // eventually's two minutes, records a gtest failure and leaves the object in place.
  EXPECT_GT(pid_, 0);
  EXPECT_TRUE(eventually([this] { return name_has_owner(name_); })) << name_ << " did not start";
}

// The moved-from object keeps pid -1, so only the new owner signals and reaps the child; the
// static makers rely on this to return by value.
MockService::MockService(MockService&& other) noexcept
    : name_(std::move(other.name_)), path_(std::move(other.path_)), pid_(std::exchange(other.pid_, -1)) {}

// A pid of -1 (failed fork or moved away) skips the signal; otherwise waitpid blocks until the
// service has ended and been reaped.
MockService::~MockService() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

KeyringDaemon::KeyringDaemon() {
  pid_ = ::fork();
  // setpgid gives the child a process group of its own, holding both the sh and the keyring daemon
  // of its pipeline; --unlock reads the password from stdin, which is the printf text.
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::freopen("/dev/null", "w", stdout);
    ::execl("/bin/sh", "sh", "-c",
            "printf quorvel-test | exec gnome-keyring-daemon --foreground --unlock --components=secrets",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  EXPECT_GT(pid_, 0);
  EXPECT_TRUE(eventually([] { return name_has_owner("org.freedesktop.secrets"); })) << "the keyring did not start";
}

KeyringDaemon::~KeyringDaemon() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

MockService MockService::notification_daemon() {
  return MockService("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                     {"-m", "dbusmock", "--template", "notification_daemon"});
}

MockService MockService::status_notifier_watcher(bool host_registered) {
  const std::string name = "org.kde.StatusNotifierWatcher";
  const std::string path = "/StatusNotifierWatcher";
  // dbusmock's arguments are the bus name, object path and interface, all of them the watcher's
  // name except the path.
  MockService watcher(name, path, {"-m", "dbusmock", name, path, name});
  // The two register methods take one string and return nothing, and the properties read as
  // protocol version 0 with no items; the host flag is a GVariant text literal, <true> or <false>.
  EXPECT_TRUE(
      gdbus_call(name, path, "org.freedesktop.DBus.Mock.AddMethod", {name, "RegisterStatusNotifierItem", "s", "", ""}));
  EXPECT_TRUE(
      gdbus_call(name, path, "org.freedesktop.DBus.Mock.AddMethod", {name, "RegisterStatusNotifierHost", "s", "", ""}));
  EXPECT_TRUE(
      gdbus_call(name, path, "org.freedesktop.DBus.Mock.AddProperties",
                 {name, std::string("{'IsStatusNotifierHostRegistered': <") + (host_registered ? "true" : "false") +
                            ">, 'ProtocolVersion': <0>, 'RegisteredStatusNotifierItems': <@as []>}"}));
  return watcher;
}

// The interface name equals the bus name here, which is why name_ serves as both destination and
// interface.
void MockService::set_status_notifier_host(bool registered) const {
  EXPECT_TRUE(gdbus_call(name_, path_, "org.freedesktop.DBus.Properties.Set",
                         {name_, "IsStatusNotifierHostRegistered", registered ? "<true>" : "<false>"}));
}

// QUORVEL_FAKE_PORTAL becomes python3's first argument, the script to run, with --decline after
// it.
MockService MockService::global_shortcuts_portal(bool decline) {
  std::vector<std::string> arguments{QUORVEL_FAKE_PORTAL};
  if (decline) arguments.push_back("--decline");
  return MockService("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", arguments);
}

bool MockService::press_shortcut(const std::string& id) const {
  return gdbus_call(name_, path_, "org.quorvel.test.FakePortal.Press", {id}).has_value();
}

std::vector<std::string> MockService::calls(const std::string& method) const {
  std::vector<std::string> out;
  auto printed = gdbus_call(name_, path_, "org.freedesktop.DBus.Mock.GetCalls");
  if (!printed) return out;
  // "([(uint64 T, 'Method', [<arg>, ...]), ...],)": one call per "(uint64".
  const std::string marker = "(uint64 ";
  // Each call's text runs from one "(uint64 " marker up to the next; searching on from at + 1
  // skips the marker just found.
  std::size_t at = printed->find(marker);
  while (at != std::string::npos) {
    const std::size_t next = printed->find(marker, at + 1);
    const std::string call = printed->substr(at, next == std::string::npos ? std::string::npos : next - at);
    // The method is matched with its quotes, so 'Notify' does not match a call of 'NotifyAll'.
    if (call.find("'" + method + "'") != std::string::npos) out.push_back(call);
    at = next;
  }
  return out;
}

std::vector<MenuEntry> menu_layout(const std::string& destination, const std::string& path) {
  std::vector<MenuEntry> entries;
  // GetLayout's arguments are parent id 0 (the root), depth 1 (only its direct children) and an
  // empty list of property names.
  auto printed = gdbus_call(destination, path, "com.canonical.dbusmenu.GetLayout", {"0", "1", "@as []"});
  if (!printed) return entries;
  // Each child reads "<(ID, {properties}, ...)>".
  static const std::regex child(R"(<\((\d+), \{([^}]*)\})");
  // Captures a single-quoted GLib string with its backslash escapes left as printed.
  static const std::regex label(R"('label': <'((?:[^'\\]|\\.)*)'>)");
  for (auto it = std::sregex_iterator(printed->begin(), printed->end(), child); it != std::sregex_iterator(); ++it) {
    const std::string properties = (*it)[2];
    MenuEntry entry{std::stoi((*it)[1]), ""};
    std::smatch found;
    // A dict with 'separator' in it gives "-" before any label is looked for; an entry with
    // neither keeps an empty label.
    if (properties.find("'separator'") != std::string::npos)
      entry.label = "-";
    else if (std::regex_search(properties, found, label))
      entry.label = found[1];
    entries.push_back(entry);
  }
  return entries;
}

std::string log_text(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  // With the error_code form a missing folder gives no files and an empty answer rather than an
  // exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.push_back(entry.path());
  // directory_iterator gives no order, so the files are joined in path order.
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& file : files) {
    std::ifstream in(file);
    text += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return text;
}

std::string window_property(const std::string& window, const std::string& property) {
  // xprop fails for an unknown window id, and that gives "".
  return command_output("xprop -id " + window + " " + property).value_or("");
}

bool window_titled_exists(const std::string& start) {
  auto tree = command_output("xwininfo -root -tree");
  // xwininfo prints each named window's title after a double quote, so the quote plus start only
  // matches at the start of a title.
  return tree && tree->find("\"" + start) != std::string::npos;
}

void turn_key_repeat_off() {
  // A connection of its own; without a display nothing changes, and XSync waits until the server
  // has handled the request before the connection closes.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  XAutoRepeatOff(display);
  XSync(display, False);
  XCloseDisplay(display);
}

ForeignKeyGrab::ForeignKeyGrab(const std::string& keysym, unsigned int modifiers) {
  Display* display = XOpenDisplay(nullptr);
  // The connection stays open for the object's life, since closing a display releases the grabs
  // made on it.
  display_ = display;
  if (!display) return;
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
  // A keysym that maps to no key of this keyboard gives code 0 and leaves held_ false.
  if (code == 0) return;
  XGrabKey(display, code, modifiers, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
  // XSync makes the server handle the grab before held_ is set and the constructor returns.
  XSync(display, False);
  held_ = true;
}

ForeignKeyGrab::~ForeignKeyGrab() {
  // Closing the connection releases the grab.
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

}  // namespace quorvel::test
