#include "bridge/memory_release.hpp"

#include <glib.h>

#include "platform/memory.hpp"
#include "trace/call_trace.hpp"

namespace quorvel {
namespace {

constexpr guint kQuietMs = 1000;
guint timer = 0;

}  // namespace

void release_memory_soon() {
  if (timer != 0) g_source_remove(timer);
  timer = g_timeout_add(
      kQuietMs,
      +[](gpointer) -> gboolean {
        timer = 0;
        trace_hop("memory release");
        tasks_core::platform::release_free_memory();
        trace_hop("memory released");
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace quorvel
