// The main-thread dispatch over a GLib main context: the thread that builds it is the main thread.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "shell/shell_port.hpp"

typedef struct _GMainContext GMainContext;

namespace quorvel {

class GlibMainThread final : public MainThread {
 public:
  // Posts to `context` (the default context when null), which the building thread iterates.
  explicit GlibMainThread(GMainContext* context = nullptr);
  ~GlibMainThread() override;
  GlibMainThread(const GlibMainThread&) = delete;
  GlibMainThread& operator=(const GlibMainThread&) = delete;

  bool is_main_thread() const override;
  bool is_open() const override;
  tasks_core::Status post(std::function<void()> task) override;

  // Called when the event loop has ended: later posts fail and the tasks still queued are dropped
  // unrun (outside any lock), which releases their waiters.
  void close();

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
  std::thread::id main_thread_;
};

}  // namespace quorvel
