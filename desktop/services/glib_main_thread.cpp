/*
 * Runs posted tasks on the thread that iterates a GLib main context. post appends the task to a
 * shared queue under a mutex and attaches one idle source to the context; each source, when
 * dispatched, pops and runs the oldest task. Every source holds its own shared_ptr to the queue,
 * so the queue outlives this object while sources are still attached. close marks the queue closed
 * and empties it, after which any remaining sources find nothing and remove themselves.
 */
#include "glib_main_thread.hpp"

#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include <glib.h>

#include "base/log.hpp"

namespace quorvel {

struct GlibMainThread::Queue {
  GMainContext* context = nullptr;
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool closed = false;
};

namespace {

using Queue = GlibMainThread::Queue;

// One attached source per posted task; each runs the oldest queued task, so the order of posting
// is kept whatever order GLib dispatches the sources in.
gboolean run_next(gpointer data) {
  Queue& queue = **static_cast<std::shared_ptr<Queue>*>(data);
  std::function<void()> task;
  {
    std::lock_guard lock(queue.mutex);
    if (queue.tasks.empty()) return G_SOURCE_REMOVE;
    task = std::move(queue.tasks.front());
    queue.tasks.pop_front();
  }
  try {
    // Runs outside the lock, so a task may post further tasks; an exception is logged and never
    // reaches GLib's dispatch.
    task();
  } catch (const std::exception& e) {
    tasks_core::log_error(tasks_core::log_target::app, "main-thread task failed: {}", e.what());
  } catch (...) {
    tasks_core::log_error(tasks_core::log_target::app, "main-thread task failed");
  }
  return G_SOURCE_REMOVE;
}

void release_queue(gpointer data) { delete static_cast<std::shared_ptr<Queue>*>(data); }

}  // namespace

GlibMainThread::GlibMainThread(GMainContext* context)
    : queue_(std::make_shared<Queue>()), main_thread_(std::this_thread::get_id()) {
  queue_->context = g_main_context_ref(context ? context : g_main_context_default());
}

GlibMainThread::~GlibMainThread() {
  close();
  g_main_context_unref(queue_->context);
}

bool GlibMainThread::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

bool GlibMainThread::is_open() const {
  std::lock_guard lock(queue_->mutex);
  return !queue_->closed;
}

tasks_core::Status GlibMainThread::post(std::function<void()> task) {
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->closed) return tasks_core::CoreError::internal("the main thread is no longer running");
    queue_->tasks.push_back(std::move(task));
  }
  GSource* source = g_idle_source_new();
  // Raised from an idle source's usual idle priority to default, so tasks run alongside other
  // default-priority events rather than only when the loop has nothing else to do.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_next, new std::shared_ptr<Queue>(queue_), release_queue);
  g_source_attach(source, queue_->context);
  g_source_unref(source);
  return {};
}

void GlibMainThread::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    dropped.swap(queue_->tasks);
  }
  // `dropped` goes here, unrun.
}

}  // namespace quorvel
