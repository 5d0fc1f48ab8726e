// One program command as a page called it through the bridge, and the handler that takes such calls.
#pragma once

#include <functional>
#include <string>

#include "bridge/pending_calls.hpp"

namespace quorvel {

// One of the program's commands, called by the page of the window `window`, with its arguments as
// the page sent them (a JSON object's text). Answer it once through `answer`, from any thread.
struct BridgeCall {
  std::string name;
  std::string arguments;
  std::string window;
  AnswerRoute answer;
};

using CommandHandler = std::function<void(BridgeCall call)>;

}  // namespace quorvel
