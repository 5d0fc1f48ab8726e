// Restarting the program after an update, over GLib and GIO: the new copy is spawned detached once
// the ending one's loop is over, and a restarted copy waits on the session bus for the application's
// name to be free.
#pragma once

#include <chrono>
#include <string_view>

#include "base/result.hpp"
#include "update/restart.hpp"

namespace quorvel {

// To be called once the event loop has ended and the application has released its bus name:
// when the plan's restart was requested, starts its executable again, detached, without arguments
// and with kRestartedVariable in its environment. Nothing otherwise.
tasks_core::Status start_again(const RestartPlan& plan);

// At the start of every copy, before it registers as the application: when kRestartedVariable is
// set, removes it from the environment and waits until no process owns `bus_name` on the session
// bus (the copy that restarted us releases it as it ends), checking again every 50 ms for at most
// `limit`. Answers false only when the name was still owned at the end; true otherwise (also when
// the variable is not set or there is no session bus).
bool wait_for_previous_instance(std::string_view bus_name,
                                std::chrono::milliseconds limit = std::chrono::milliseconds(10'000));

}  // namespace quorvel
