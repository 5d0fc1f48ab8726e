// The command lines of quorvel-headless: every call goes through the dispatcher as a page's would.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_driver.hpp"
#include "commands/argument_cases.hpp"
#include "commands/task_argument_cases.hpp"
#include "headless_fixture.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

// The snapshot of a store nothing has touched: revision 1, no account, lists, tasks or conflicts.
// The refusal tests also compare against it to show nothing was stored.
const char* const kFreshSnapshot =
    R"({"revision":1,"account":null,"lists":[],"tasks":[],"lastSync":null,"pending":0,"conflicts":[]})";

// Every file under the folder with its size and time of last change.
std::map<std::string, std::string> folder_state(const fs::path& folder) {
  std::map<std::string, std::string> out;
  // The error code keeps a missing or unreadable folder from throwing: the walk just stops, giving
  // what was collected so far.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // Only regular files have a size; folders and other entries count as 0, so for them only the
    // change time is compared.
    const auto size = it->is_regular_file() ? it->file_size() : 0;
    // Size and change time together, so a file that appears, vanishes, grows, shrinks or is
    // rewritten changes the map.
    out[it->path().string()] =
        std::to_string(size) + "@" + std::to_string(it->last_write_time().time_since_epoch().count());
  }
  return out;
}

// Waits until the file holds `lines` lines; false after a minute, a bound for a hang (the lines
// come from handler processes the desktop starts, which a busy machine may start late).
bool wait_for_lines(const fs::path& path, std::size_t lines) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    const std::string text = tasks_core::read_file_text(path);
    // Each link the handler records ends with a newline, so the newline count is the number of
    // links handled so far.
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // Deeper folders such as data/applications may not exist yet, so the parents are made first;
  // binary mode writes the text byte for byte.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(HeadlessCommandTest, NamesOutsideTheTableAreRefusedAndNothingElseHappens) {
  Headless headless;
  headless.start({});
  CommandDriver driver(headless);
  // Taken after start, so whatever the driver writes on starting is not counted as a change.
  const auto before = folder_state(headless.data_dir());
  for (const char* name :
       {"pair_start", "list_devices", "unlink_device", "login_start", "login_poll", "Get_snapshot", "GET_STATUS"}) {
    std::vector<std::string> others;
    const int id = driver.send(name);
    // Each send takes the next id. Names are matched with their exact case, so differently cased
    // real names are refused too.
    EXPECT_EQ(driver.answer_of(id, &others), error_line(id, std::string("Command ") + name + " not found"));
    // The message is only built when the expectation fails, so front() is read only when others
    // holds a line.
    EXPECT_TRUE(others.empty()) << others.front();
  }
  // The seven names took ids 1 to 7, so this call is the eighth; the store must still be fresh.
  EXPECT_EQ(driver.call("get_snapshot"), ok_line(8, kFreshSnapshot));
  EXPECT_EQ(folder_state(headless.data_dir()), before);
}

TEST(HeadlessCommandTest, EveryRowRefusesWhatItCannotReadAndChangesNothing) {
  Headless headless;
  headless.start({});
  CommandDriver driver(headless);
  const auto before = folder_state(headless.data_dir());
  // One list for both tables, so an extra line from any refused call fails the check after the
  // loops.
  std::vector<std::string> others;
  // Each row names a command, arguments it cannot read and the exact refusal text.
  for (const RefusedCall& c : refused_calls()) {
    const int id = driver.send(c.command, c.arguments);
    EXPECT_EQ(driver.answer_of(id, &others), error_line(id, c.answer)) << c.arguments;
  }
  for (const TaskArgumentRefusal& c : task_argument_refusals()) {
    const int id = driver.send(c.command, c.arguments);
    EXPECT_EQ(driver.answer_of(id, &others), error_line(id, c.answer)) << c.arguments;
  }
  EXPECT_TRUE(others.empty()) << others.front();
  // The snapshot shows the store unchanged in what it reports, and the folder state shows it
  // unchanged on disk.
  const int id = driver.send("get_snapshot");
  EXPECT_EQ(driver.answer_of(id), ok_line(id, kFreshSnapshot));
  EXPECT_EQ(folder_state(headless.data_dir()), before);
}

TEST(HeadlessCommandTest, AFreshStoreAnswersItsSnapshotAndStatusExactly) {
  Headless headless;
  headless.start({});
  CommandDriver driver(headless);
  EXPECT_EQ(driver.call("get_snapshot"), ok_line(1, kFreshSnapshot));
  EXPECT_EQ(driver.call("get_status"),
            ok_line(2, R"({"state":"signed-out","message":null,"lastSync":null,"pending":0})"));
}

TEST(HeadlessCommandTest, OpenLinkHandsTheDesktopsHandlerTheSerialisedLink) {
  Headless headless;
  // A handler for web and mail links that writes each link it gets on a line of its own.
  const fs::path record = headless.home() / "links.txt";
  const fs::path handler = headless.home() / "record-link";
  // The script appends its first argument, the link, to the record; owner_all makes it executable.
  write_file(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
  fs::permissions(handler, fs::perms::owner_all);
  // The desktop entry goes under XDG_DATA_HOME/applications, which the fixture points at
  // home/data, and declares the script as handler for the three link schemes.
  write_file(
      headless.home() / "data" / "applications" / "quorvel-test-links.desktop",
      "[Desktop Entry]\nType=Application\nName=Link recorder\nExec=" + handler.string() +
          " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n");
  // mimeapps.list under XDG_CONFIG_HOME makes that entry the default for each scheme, so opening
  // such a link runs the script.
  write_file(headless.home() / "config" / "mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=quorvel-test-links.desktop\n"
             "x-scheme-handler/https=quorvel-test-links.desktop\nx-scheme-handler/mailto=quorvel-test-links.desktop\n");

  headless.start({});
  CommandDriver driver(headless);
  // Refused links answer with an error; the final comparison shows the record holds only the
  // accepted links.
  EXPECT_EQ(driver.call("open_link", R"({"url":"ftp://x/"})"),
            error_line(1, "Only web and e-mail links can be opened"));
  EXPECT_EQ(driver.call("open_link", R"({"url":"hello"})"), error_line(2, "That isn't a valid link"));

  // Each link as sent and as the handler must receive it: surrounding spaces trimmed, scheme and
  // host lowercased with an empty path given as /, a mail link unchanged.
  const std::vector<std::pair<std::string, std::string>> opened = {
      {"  https://example.com/a  ", "https://example.com/a"},
      {"HTTPS://EXAMPLE.COM", "https://example.com/"},
      {"mailto:a@b.c", "mailto:a@b.c"},
  };
  std::string expected;
  for (std::size_t i = 0; i < opened.size(); ++i) {
    // Built with nlohmann::json so the url is escaped as a JSON string.
    const int id = driver.send("open_link", nlohmann::json{{"url", opened[i].first}}.dump());
    // The null answer can come before the handler has run, so the record is then polled for its
    // (i+1)th line.
    EXPECT_EQ(driver.answer_of(id), ok_line(id, "null"));
    ASSERT_TRUE(wait_for_lines(record, i + 1)) << opened[i].first;
    expected += opened[i].second + "\n";
  }
  // The refused links came first and reached nothing.
  EXPECT_EQ(tasks_core::read_file_text(record), expected);
}

TEST(HeadlessCommandTest, UpdatesAreSupportedOnlyForACopyBesideAnUninstaller) {
  tasks_core::TempFolder copies;
  // Places a copy of the built driver in a folder of its own under the temporary folder and
  // answers its path.
  const auto copy_to = [&](const std::string& folder) {
    fs::create_directories(copies / folder);
    const fs::path program = copies / folder / "quorvel-headless";
    fs::copy_file(QUORVEL_HEADLESS_PROGRAM, program);
    return program.string();
  };
  const std::string beside_file = copy_to("file");
  // An uninstaller counts whether it is a file here or a folder below.
  write_file(copies / "file" / "uninstall.exe", "x");
  const std::string beside_folder = copy_to("folder");
  fs::create_directory(copies / "folder" / "uninstall.exe");
  const std::string alone = copy_to("alone");

  // Each row starts the driver from one copy with extra environment and gives the
  // updates_supported answer. Emptied ProgramFiles variables leave a lone copy unsupported;
  // ProgramFiles set to a text the copy's path starts with makes it supported.
  const struct {
    std::string program;
    std::vector<std::string> environment;
    const char* answer;
  } rows[] = {
      {beside_file, {}, "true"},
      {beside_folder, {}, "true"},
      {alone, {}, "false"},
      {alone, {"ProgramFiles=", "ProgramW6432=", "ProgramFiles(x86)="}, "false"},
      {alone, {"ProgramFiles=" + (copies / "al").string()}, "true"},
  };
  for (const auto& row : rows) {
    // A fresh Headless per row, so each run has its own home and the call is id 1.
    Headless headless;
    headless.start({}, {row.program, row.environment});
    CommandDriver driver(headless);
    EXPECT_EQ(driver.call("updates_supported"), ok_line(1, row.answer)) << row.program;
  }
}

TEST(HeadlessCommandTest, SuspendingReleasesTheShortcutAndResumingRegistersTheSetting) {
  {
    Headless headless;
    headless.start({});
    CommandDriver driver(headless);
    std::vector<std::string> others;
    // Suspending only unregisters all shortcuts; others collects the lines printed before the
    // answer.
    EXPECT_EQ(driver.call("suspend_shortcut", R"({"suspend":true})", "main", &others), ok_line(1, "null"));
    EXPECT_EQ(others, std::vector<std::string>{R"({"action":"shortcut-unregister-all"})"});
    others.clear();
    // Resuming unregisters all and then registers the shortcut again, here Super+Alt+N since no
    // settings file exists.
    EXPECT_EQ(driver.call("suspend_shortcut", R"({"suspend":false})", "main", &others), ok_line(2, "null"));
    EXPECT_EQ(others, (std::vector<std::string>{R"({"action":"shortcut-unregister-all"})",
                                                R"({"action":"shortcut-register","shortcut":"Super+Alt+N"})"}));
  }
  {
    Headless headless;
    // A null shortcut setting: resuming then unregisters and registers nothing. write_file also
    // creates the data folder before start.
    write_file(headless.data_dir() / "settings.json", R"({"quickAddShortcut":null})");
    headless.start({});
    CommandDriver driver(headless);
    std::vector<std::string> others;
    EXPECT_EQ(driver.call("suspend_shortcut", R"({"suspend":false})", "main", &others), ok_line(1, "null"));
    EXPECT_EQ(others, std::vector<std::string>{R"({"action":"shortcut-unregister-all"})"});
  }
}

TEST(HeadlessCommandTest, ATaskRowAnswersAfterTheDispatcherReturned) {
  // A server that takes connections and never answers holds the sign-in's task.
  // Close-on-exec: the driver must not hold the listener open too.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  // The zeroed port lets the system pick a free one, which getsockname reads back below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Connections queue in the backlog but are never accepted, so the sign-in's request waits for an
  // answer that does not come.
  ASSERT_EQ(::listen(listener, 8), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  Headless headless;
  headless.start({});
  CommandDriver driver(headless);
  // Sent without waiting; its answer cannot come while the server is silent.
  const int signing_in =
      driver.send("connect", R"({"args":{"serverUrl":")" + url + R"(","username":"u","password":"p"}})");
  std::vector<std::string> others;
  // get_status is answered while connect is still pending, showing the dispatcher returned before
  // the task finished; nothing else is printed meanwhile.
  const int status = driver.send("get_status");
  EXPECT_EQ(driver.answer_of(status, &others),
            ok_line(status, R"({"state":"signed-out","message":null,"lastSync":null,"pending":0})"));
  EXPECT_TRUE(others.empty());

  ::close(listener);  // the waiting connection is reset: the sign-in fails and answers now
  const nlohmann::json answer = nlohmann::json::parse(driver.answer_of(signing_in));
  ASSERT_TRUE(answer.contains("error")) << answer.dump();
  // rfind at position 0 tests that the error text begins with the prefix; the rest of the message
  // is not checked.
  EXPECT_EQ(answer["error"].get<std::string>().rfind("Can't reach the server", 0), 0u) << answer.dump();
}

TEST(HeadlessCommandTest, TwentyOverlappingTaskCallsAreEachAnsweredOnce) {
  Headless headless;
  headless.start({});
  CommandDriver driver(headless);
  // Twenty calls take ids 1 to 20 before any answer is read, so their tasks overlap.
  for (int i = 0; i < 20; ++i) driver.send("sync_now");
  std::multiset<int> answered;
  while (answered.size() < 20) {
    const auto text = headless.read_text();
    ASSERT_TRUE(text.has_value());
    const nlohmann::json line = nlohmann::json::parse(*text);
    // Event lines carry no id and are skipped.
    if (!line.contains("id")) continue;
    answered.insert(line["id"].get<int>());
    // Signed out, each sync answers ok with a result whose error is Not signed in, not with an
    // error line.
    EXPECT_EQ(line["ok"]["error"], "Not signed in") << *text;
  }
  // Nothing more is answered for them before the next call's answer.
  std::vector<std::string> later;
  const int id = driver.send("get_status");
  // Collects every line printed before this answer; none may carry an id, which would be a
  // repeated or late answer to a sync.
  driver.answer_of(id, &later);
  for (const std::string& text : later) EXPECT_FALSE(nlohmann::json::parse(text).contains("id")) << text;
  // The multiset keeps duplicates, so an id answered twice fails here.
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(answered.count(i), 1u) << i;
}

TEST(HeadlessCommandTest, QuitAppEndsTheDriverWithZero) {
  Headless headless;
  headless.start({});
  CommandDriver driver(headless);
  driver.send("quit_app");
  int exit_code = -1;
  // quit_app's own answer is not awaited; finish reads until the output ends and then waits for
  // the exit code.
  const auto lines = headless.finish(&exit_code);
  EXPECT_EQ(exit_code, 0);
  // summarize keeps only action and event lines, so the exit with its code is the only one left.
  EXPECT_EQ(summarize(lines), std::vector<std::string>{"exit 0"});
}

}  // namespace
}  // namespace quorvel::test
