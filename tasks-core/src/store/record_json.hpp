// The compact JSON text of the store's records (account, list, entry, conflict, cached events, version), shared by the snapshot and the cache file.
#pragma once

#include <string>

#include "store/store.hpp"

namespace tasks_core {

// {"serverUrl","username","principalUrl","homeUrl","acceptInvalidCerts"}
void append_account_json(std::string& out, const Account& account);
// {"id","name","color","order","readOnly"} and "ctag" only when the list has one.
void append_task_list_json(std::string& out, const TaskList& list);
// {"href","listId","etag","ics","state","version"}
void append_entry_json(std::string& out, const Entry& entry);
// {"href","listId","local","remoteDeleted","awaiting","at"}
void append_conflict_json(std::string& out, const Conflict& conflict);
// {"id","calendarId","title","start","end","allDay","location","color"}
void append_cal_event_json(std::string& out, const CalEvent& event);
// {"from","to","fetchedAt","events"}
void append_cached_events_json(std::string& out, const CachedEvents& range);
// {"at","source","ics"}
void append_version_json(std::string& out, const Version& version);

}  // namespace tasks_core
