// What one push leaves for the next: the moves whose old object is already deleted on the server.
#pragma once

#include <set>
#include <string>

namespace quorvel {

// Reached only under the synchronisation lock.
struct PushMemory {
  // UIDs of moved tasks whose old object a push deleted while the new object was still to be
  // created. Such a creation is never dropped when the server refuses it: the task would be gone on
  // both sides. An entry goes when the new object has been stored.
  std::set<std::string> moved_uids;
};

}  // namespace quorvel
