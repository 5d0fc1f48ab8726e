// Stand-in for the credentials module's reload until it lands.
#pragma once

#include "state.hpp"
#include "sync_status.hpp"

namespace quorvel {

inline StatusOutcome client_from_account(const App&) { return {SyncState::AuthRequired, std::string("Please sign in again")}; }

}  // namespace quorvel
