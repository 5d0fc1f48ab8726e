// quorvel-headless started in a temporary home, its JSON lines read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "temp_folder.hpp"

namespace quorvel::test {

// What else a start may ask for: another copy of the driver, more environment ("NAME=value").
struct HeadlessOptions {
  std::string program = QUORVEL_HEADLESS_PROGRAM;
  std::vector<std::string> environment;
};

class Headless {
 public:
  // A fresh home holding data/, state/ and config/ (the data folder itself is not created).
  Headless() = default;

  std::filesystem::path data_dir() const { return home_ / "data" / "app.quorvel.desktop"; }
  std::filesystem::path log_file() const { return home_ / "state" / "app.quorvel.desktop" / "logs" / "Quorvel.log"; }

  std::filesystem::path home() const { return home_.path(); }

  // Starts the driver with the arguments and reads its lines up to {"ready":true}; answers them.
  std::vector<nlohmann::json> start(const std::vector<std::string>& arguments, const HeadlessOptions& options = {}) {
    std::vector<std::string> environment{"HOME=" + home_.path().string(),
                                         "XDG_DATA_HOME=" + (home_ / "data").string(),
                                         "XDG_STATE_HOME=" + (home_ / "state").string(),
                                         "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                                         "XDG_SESSION_TYPE=x11",
                                         "XDG_CURRENT_DESKTOP=Headless"};
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    process_ = std::make_unique<ChildProcess>(options.program, arguments, environment);
    return read_until([](const nlohmann::json& line) { return line.contains("ready"); });
  }

  // Lines up to and with the first for which `last` holds; fails the test when output ends first.
  template <class F>
  std::vector<nlohmann::json> read_until(F last) {
    std::vector<nlohmann::json> lines;
    while (auto text = process_->read_line()) {
      nlohmann::json line = nlohmann::json::parse(*text, nullptr, false);
      EXPECT_FALSE(line.is_discarded()) << *text;
      lines.push_back(line);
      if (last(line)) return lines;
    }
    ADD_FAILURE() << "the output ended early";
    return lines;
  }

  // Hands a second start's arguments (program path first) over and reads up to its "done" line.
  std::vector<nlohmann::json> second_start(const std::vector<std::string>& arguments) {
    send({{"control", "second-start"}, {"args", arguments}});
    return read_until([](const nlohmann::json& line) { return line.contains("done"); });
  }

  void send(const nlohmann::json& line) { EXPECT_TRUE(process_->send_line(line.dump())); }
  // Sends a line exactly as written.
  void send_text(const std::string& line) { EXPECT_TRUE(process_->send_line(line)); }
  // The next line as printed (key order kept); none when the output ended.
  std::optional<std::string> read_text() { return process_->read_line(); }

  // Asks the driver to stop and reads what is left; answers the lines and the exit code.
  std::vector<nlohmann::json> stop(int* exit_code) {
    send({{"control", "stop"}});
    return finish(exit_code);
  }
  // Reads until the output ends; answers the lines and the exit code.
  std::vector<nlohmann::json> finish(int* exit_code) {
    std::vector<nlohmann::json> lines;
    while (auto text = process_->read_line()) lines.push_back(nlohmann::json::parse(*text, nullptr, false));
    *exit_code = process_->wait();
    return lines;
  }

 private:
  tasks_core::TempFolder home_;
  std::unique_ptr<ChildProcess> process_;
};

// The "action" lines (their "action" and "window" or "shortcut" only) and "event" lines (name and target).
inline std::vector<std::string> summarize(const std::vector<nlohmann::json>& lines) {
  std::vector<std::string> out;
  for (const nlohmann::json& line : lines) {
    if (line.contains("action")) {
      std::string text = line["action"].get<std::string>();
      if (line.contains("window")) text += " " + line["window"].get<std::string>();
      if (line.contains("shortcut")) text += " " + line["shortcut"].get<std::string>();
      if (line.contains("code")) text += " " + line["code"].dump();
      if (line.contains("error")) text += " failed";
      out.push_back(text);
    } else if (line.contains("event")) {
      out.push_back("event " + line["event"].get<std::string>() + " -> " + line["target"].get<std::string>());
    }
  }
  return out;
}

}  // namespace quorvel::test
