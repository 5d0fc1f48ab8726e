// The main loop's busy stretches in the call trace: how long the main thread ran between two waits.
#pragma once

typedef struct _GMainContext GMainContext;

namespace quorvel {

// When the call trace is on, writes a hop "main busy" with the stretch's length in microseconds
// each time the context's thread comes back to wait after running for 1 ms or more. Nothing
// when it is off. Call on the context's thread before it starts iterating.
void trace_main_loop_busy(GMainContext* context);

}  // namespace quorvel
