// Merging the server's view into the store: its task calendars, what to download of one collection, and the downloaded objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dav/records.hpp"
#include "store/store.hpp"

namespace tasks_core {

// One task list whose objects a synchronisation run must fetch.
struct StaleList {
  std::string href;                 // the collection's href exactly as the server gave it (the list's id)
  std::optional<std::string> ctag;  // the server's ctag, none when it gave none

  bool operator==(const StaleList&) const = default;
};

// One object of the server's listing of a collection: its href and entity tag as listed.
struct ListedObject {
  std::string href;
  std::optional<std::string> etag;

  bool operator==(const ListedObject&) const = default;
};

// True when the conflict of `key` no longer stands: a local deletion whose object is gone here too,
// or a local text with the same content as the task now stored. A run removes such a conflict.
bool conflict_resolved(const Store& store, const std::string& key, const Conflict& conflict);

// The name of a task in a notice: its title between typographic quotation marks, or `fallback`
// ("A task", "A change") when the title is empty.
std::string notice_name(std::string_view title, std::string_view fallback);

// The notice about a local change whose list is gone: "“{title}” could not be saved because its
// list no longer exists.", or "A task could not ..." for an empty title.
std::string vanished_list_notice(std::string_view title);

// Replaces the lists with the task calendars of the server's listing (event-only calendars are
// left out), in the server's order, and answers those whose objects must be fetched, in that order.
// A local list matches a calendar by id, byte for byte or as task keys; a list matched only as a
// task key takes the calendar's href as its id together with its entries, conflicts and the
// entries of undo batches. Entries and conflicts of lists that are gone are removed; for each
// pending entry removed that way, the vanished-list notice is appended to `notices` (ordered by
// task key) and a warning is logged, so that unpushed work is never lost silently.
std::vector<StaleList> apply_remote_calendars(Store& store, const std::vector<RemoteCalendar>& calendars,
                                              std::vector<std::string>& notices);

// The hrefs of the listing to download, exactly as listed and in listing order: those without an
// entry, and those whose synced entry lies in another list, lacks an etag on either side, changed,
// or has a conflict still waiting for the server's copy. A pending entry is never fetched. Changes
// nothing.
std::vector<std::string> hrefs_to_fetch(const Store& store, const std::string& list_id,
                                        const std::vector<ListedObject>& listing);

// The objects of one merge that were stored but do not read as a task (the calendar reader refused
// them: too many properties, too deep, a time-zone part it cannot take, a value too long...).
struct UnreadObjects {
  std::size_t count = 0;
  std::string first_reason;  // why the first of them did not read
};

// Merges the downloaded objects of one collection and stores its new ctag: objects whose entry is
// pending are skipped; new and changed ones are stored as synced (a changed text recorded as an
// "elsewhere" version); synced entries of the list missing from the listing are removed (their
// conflict marked deleted on the server); conflicts whose two sides now agree are removed, a local
// deletion whose object the server has deleted too among them. Answers the new or changed objects
// stored that do not read as a task: they are kept, not shown, and not downloaded again while
// their entity tag stays.
UnreadObjects apply_remote_objects(Store& store, const std::string& list_id, const std::vector<ListedObject>& listing,
                                   const std::vector<FetchedObject>& objects, const std::optional<std::string>& ctag);

// The notice that tells the user how many tasks of the list could not be read, and why the first
// did not: "2 tasks of “Work” could not be read and are not shown (the first: …); the rest of the
// list is up to date." Nothing when none.
std::optional<std::string> unread_objects_notice(const Store& store, const std::string& list_id,
                                                 const UnreadObjects& unread);

}  // namespace tasks_core
