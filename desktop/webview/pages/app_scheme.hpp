// The app scheme's request handler: serves the embedded page set and the store's whole snapshot, and nothing else, to the web views.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "pages/asset_table.hpp"

namespace quorvel {

// The path at which the pages read the store's whole snapshot (at start and after a gap in the
// changes they were told).
inline constexpr std::string_view kSnapshotPath = "/data/snapshot.json";
// The path at which the quick-add box reads the snapshot with its tasks left out (the lists it
// offers): the whole store's text is never built, crossed and parsed for a choice of list.
inline constexpr std::string_view kListsPath = "/data/lists.json";
// The path at which the main window reads, at start, the snapshot with only the tasks its first
// screen showed (and their subtasks): "?ids=" and the ids, each escaped, joined by commas. At most
// kMaxFirstPartIds ids, each of 1 to kMaxFirstPartIdBytes bytes; any other query fails.
inline constexpr std::string_view kFirstPartPath = "/data/first.json";
inline constexpr std::size_t kMaxFirstPartIds = 200;
inline constexpr std::size_t kMaxFirstPartIdBytes = 1024;

// Writes the whole snapshot's JSON text, the text get_snapshot answers; none while there is no
// store to read. Called on a worker thread, never on the main thread: it may wait for the store.
using SnapshotSource = std::function<std::optional<std::string>()>;
// The same for the snapshot with the tasks of the given ids alone.
using SnapshotPartSource = std::function<std::optional<std::string>(const std::vector<std::string>& ids)>;

// What the scheme serves. Both live as long as the context (WebSession holds them).
struct AppSchemeRoutes {
  const AssetTable* table = nullptr;
  SnapshotSource snapshot;        // set on the main thread; none: the path fails like an unknown one
  SnapshotSource lists;           // the same for kListsPath
  SnapshotPartSource first_part;  // the same for kFirstPartPath
};

// Registers the app scheme on the context, served from `routes`, and declares it secure and
// CORS-enabled: without both, the engine bypasses the handler for top-level loads and refuses the
// page's module scripts. A request gets the asset of its path with its type; "/" is
// "/index.html"; kSnapshotPath gets the snapshot (kListsPath the one without tasks, kFirstPartPath
// the one with the asked tasks alone), written off the main thread, as a stream of JSON (no-store),
// and only for a page of the program itself. Another host, another method than GET, a first part's
// query of another form or an unknown path fails, and the file system is never read.
void register_app_scheme(WebKitWebContext* context, const AppSchemeRoutes& routes);

// The ids a kFirstPartPath request's URI asks for; none when its query is anything else than
// "ids=" with 1 to kMaxFirstPartIds escaped ids of 1 to kMaxFirstPartIdBytes bytes each (no
// control characters) joined by commas.
std::optional<std::vector<std::string>> first_part_ids(std::string_view uri);

}  // namespace quorvel
