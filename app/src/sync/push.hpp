// The debounced push after local changes, and the "changes" event that tells the web UI what changed in the store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class App;

inline constexpr std::string_view kChangesEvent = "changes";
inline constexpr std::string_view kNoticesEvent = "notices";

// Called after every local change, once the store's mutex is released: schedules the cache save,
// starts a push task unless one is already waiting (it sends this change too), and announces the
// held status again with the new pending count. Never waits; callable from any thread.
void local_change(const App& app);

// Writes the changes since the last "changes" event (from its `to`) under the store's mutex and
// emits them as "changes" after releasing it. A failure to send is dropped (the next event starts
// where this one would have, so nothing is lost). The caller must not hold the store's mutex.
void emit_changes(const App& app);

// Emits the notices as one "notices" event (a JSON array of strings, in order); nothing when there
// are none. A failure to send is dropped.
void emit_notices(const App& app, const std::vector<std::string>& notices);

// The body of the debounced push (started by local_change after the push delay): without a
// connection it does nothing; otherwise, under the synchronisation lock, it sends the pending
// changes, sets the status by the outcome, emits the notices (when there are any) and the
// changes, and schedules the cache save.
void push_task(const App& app);

}  // namespace quorvel
