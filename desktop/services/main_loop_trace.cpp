#include "main_loop_trace.hpp"

#include <string>

#include <glib.h>

#include "trace/call_trace.hpp"

namespace quorvel {
namespace {

constexpr long long kBusyUs = 1000;
GPollFunc waiting = nullptr;
long long woke_at = 0;

gint traced_poll(GPollFD* fds, guint count, gint timeout) {
  const long long now = trace_now_us();
  if (woke_at != 0 && now - woke_at >= kBusyUs) trace_hop("main busy", std::to_string(now - woke_at));
  const gint ready = waiting(fds, count, timeout);
  woke_at = trace_now_us();
  return ready;
}

}  // namespace

void trace_main_loop_busy(GMainContext* context) {
  if (!call_trace_on() || waiting != nullptr) return;
  waiting = g_main_context_get_poll_func(context);
  g_main_context_set_poll_func(context, traced_poll);
}

}  // namespace quorvel
