/*
 * Writes the store's records as compact JSON objects, each function appending to a string the
 * caller owns, so many records can be built into one document in a single buffer. Every object
 * uses fixed camelCase keys in a fixed order. Optional fields go through append_json_nullable,
 * except a list's ctag, which is left out entirely when absent. Cached events nest each event
 * through append_cal_event_json, so event objects are written in one place.
 */
#include "store/record_json.hpp"

#include "json/json_text.hpp"

namespace tasks_core {

// Four account fields are written as JSON strings, and the certificate flag as a JSON boolean.
void append_account_json(std::string& out, const Account& account) {
  out += "{\"serverUrl\":";
  append_json_string(out, account.server_url);
  out += ",\"username\":";
  append_json_string(out, account.username);
  out += ",\"principalUrl\":";
  append_json_string(out, account.principal_url);
  out += ",\"homeUrl\":";
  append_json_string(out, account.home_url);
  out += ",\"acceptInvalidCerts\":";
  append_json_bool(out, account.accept_invalid_certs);
  out += '}';
}

void append_task_list_json(std::string& out, const TaskList& list) {
  out += "{\"id\":";
  append_json_string(out, list.id);
  out += ",\"name\":";
  append_json_string(out, list.name);
  out += ",\"color\":";
  append_json_nullable(out, list.color);
  out += ",\"order\":";
  append_json_nullable(out, list.order);
  out += ",\"readOnly\":";
  append_json_bool(out, list.read_only);
  // The ctag key is omitted rather than written when the list has none, so a reader has to treat a
  // missing key as no tag.
  if (list.ctag) {
    out += ",\"ctag\":";
    append_json_string(out, *list.ctag);
  }
  out += '}';
}

void append_entry_json(std::string& out, const Entry& entry) {
  out += "{\"href\":";
  append_json_string(out, entry.href);
  out += ",\"listId\":";
  append_json_string(out, entry.list_id);
  out += ",\"etag\":";
  append_json_nullable(out, entry.etag);
  out += ",\"ics\":";
  append_json_string(out, entry.ics);
  out += ",\"state\":";
  // The state goes out as the text entry_state_name gives for it, not as the enum's number.
  append_json_string(out, entry_state_name(entry.state));
  out += ",\"version\":";
  append_json_uint(out, entry.version);
  out += '}';
}

void append_conflict_json(std::string& out, const Conflict& conflict) {
  out += "{\"href\":";
  append_json_string(out, conflict.href);
  out += ",\"listId\":";
  append_json_string(out, conflict.list_id);
  out += ",\"local\":";
  // An empty local side is the case remote_merge treats as a deletion made here.
  append_json_nullable(out, conflict.local);
  out += ",\"remoteDeleted\":";
  append_json_bool(out, conflict.remote_deleted);
  out += ",\"awaiting\":";
  append_json_bool(out, conflict.awaiting);
  out += ",\"at\":";
  append_json_string(out, conflict.at);
  out += '}';
}

void append_cal_event_json(std::string& out, const CalEvent& event) {
  out += "{\"id\":";
  append_json_string(out, event.id);
  out += ",\"calendarId\":";
  append_json_string(out, event.calendar_id);
  out += ",\"title\":";
  append_json_string(out, event.title);
  out += ",\"start\":";
  append_json_string(out, event.start);
  out += ",\"end\":";
  append_json_string(out, event.end);
  out += ",\"allDay\":";
  append_json_bool(out, event.all_day);
  out += ",\"location\":";
  append_json_nullable(out, event.location);
  out += ",\"color\":";
  append_json_nullable(out, event.color);
  out += '}';
}

void append_cached_events_json(std::string& out, const CachedEvents& range) {
  out += "{\"from\":";
  append_json_string(out, range.from);
  out += ",\"to\":";
  append_json_string(out, range.to);
  out += ",\"fetchedAt\":";
  append_json_string(out, range.fetched_at);
  out += ",\"events\":[";
  // A comma goes before every event but the first; with no events this writes "events":[].
  for (std::size_t i = 0; i < range.events.size(); ++i) {
    if (i != 0) out += ',';
    append_cal_event_json(out, range.events[i]);
  }
  out += "]}";
}

void append_version_json(std::string& out, const Version& version) {
  out += "{\"at\":";
  append_json_string(out, version.at);
  out += ",\"source\":";
  // As with entry state, the source is written through its name function.
  append_json_string(out, version_source_name(version.source));
  out += ",\"ics\":";
  append_json_string(out, version.ics);
  out += '}';
}

}  // namespace tasks_core
