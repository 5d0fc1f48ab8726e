// One call of a named command as the shell hands it over, and the responder that answers it exactly once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel {

// The answer of one call: JSON text on success, a plain error text otherwise.
struct CommandReply {
  bool ok = false;
  std::string body;

  bool operator==(const CommandReply&) const = default;
};

// Hands the shell the answer of one call. Copies share one answer: the first `answer` goes out, any
// later one is dropped (and logged). When the last copy goes away unanswered (a body that ended
// without answering, a task dropped by the runtime) the call is answered with an error, so that
// the page's promise never hangs and the shell never answers in its own way (which a page could
// read as success). The shell's function may be called on any thread.
class Responder {
 public:
  using Deliver = std::function<void(CommandReply)>;

  Responder() = default;  // answers nothing: a responder for a call nobody waits on
  Responder(std::string command, Deliver deliver);

  // Sends the answer unless one went out already; true when this one went out.
  bool answer(CommandReply reply) const;
  bool answer_json(std::string json) const { return answer({true, std::move(json)}); }
  bool answer_error(std::string text) const { return answer({false, std::move(text)}); }

  bool answered() const;

 private:
  struct Shared {
    std::string command;
    Deliver deliver;
    std::atomic<bool> answered{false};
    ~Shared();
  };
  std::shared_ptr<Shared> shared_;
};

// The text answered for a call whose body ended without answering.
std::string unanswered_message(std::string_view command);

class BridgeHost;

// One call: the command's name, its JSON object of named arguments (as text, read strictly by the
// dispatcher), the label of the calling window ("main" or "quick-add"), its responder, and the
// bridge it came through (none for a call made elsewhere).
struct CommandCall {
  std::string name;
  std::string arguments;
  std::string window;
  Responder responder;
  std::shared_ptr<BridgeHost> bridge = {};
};

}  // namespace quorvel
