// The order of the events on their way to the pages: batches of events emitted close together, each delivered in one call, never ahead of what the bridge posted before them, and a quick command's events together with its answer.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/pending_calls.hpp"

namespace quorvel {

// Events emitted and not yet handed to the pages, in batches in the order emitted, and the posts of
// the answers between them. A batch's flush is posted to the main thread with its first event; the
// events emitted after it join it until the bridge posts anything else (an answer, another flush),
// so that events emitted close together (a command's status and its changes) reach each page in
// one call into it, and none reaches a page ahead of what was posted before it.
//
// A thread that gathers (a command's body that waits on no server) holds back the flush of the
// batch it opens: its answer then rides in that batch and the flush sends the calling window's
// events with the answer, in one call into its page, the answer last. Anything another thread
// emits or posts meanwhile sends the held batch on first, so the order stays the order of emitting
// and posting. Used from any thread.
class EventOrder : public std::enable_shared_from_this<EventOrder> {
 public:
  struct Event {
    std::string event;
    std::string payload;
    std::optional<std::string> target;
  };
  // An answer riding in a batch: the window it goes to and the task that sends it.
  struct Answer {
    std::string view;
    std::function<void()> send;
  };
  struct Batch {
    std::vector<Event> events;
    std::optional<Answer> answer;
  };

  // `post` queues a task on the main thread (never running it at once: it is called with this
  // order's mutex held); `flush`, posted once for each batch, takes the oldest batch there.
  EventOrder(PostToMain post, std::function<void()> flush);

  // Takes the event into the open batch, or opens a batch (posting its flush unless the calling
  // thread gathers). False when the main thread can no longer be reached.
  bool emit(Event event);

  // Posts the answer to the window `view`: in the batch the calling thread holds back, when it
  // holds one, else after everything posted before. False when the main thread can no longer be
  // reached.
  bool post_answer(std::string view, std::function<void()> send);

  // Until the token goes, the calling thread gathers; when it goes, a batch still held back is
  // sent. Nothing when the thread gathers already. The order must be owned by a shared_ptr.
  std::shared_ptr<void> gather();

  // The oldest batch, taken out (an empty one when there is none).
  Batch take_oldest();

 private:
  struct Pending {
    Batch batch;
    bool open = true;         // takes more events
    std::thread::id held_by;  // the gathering thread that holds its flush back; none once posted
  };

  bool post_flush(Pending& pending);
  bool send_held_back();
  void end_gathering(std::thread::id thread);

  std::mutex mutex_;
  PostToMain post_;
  std::function<void()> flush_;
  std::deque<Pending> pending_;
};

}  // namespace quorvel
