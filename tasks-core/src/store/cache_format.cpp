#include "store/cache_format.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include <fmt/format.h>

#include "json/json_pull.hpp"
#include "json/json_text.hpp"
#include "store/record_json.hpp"

namespace tasks_core {

namespace {

constexpr int kUnknownKey = -1;
constexpr int kRepeatedKey = -2;

using KeyNames = std::span<const std::string_view>;

// The index of a listed key (marking it seen), kUnknownKey for a key the record does not list, or
// kRepeatedKey (the reader failed) for a listed key given a second time.
int match_key(JsonPull& json, const std::string& key, KeyNames names, std::uint32_t& seen) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != key) continue;
    const std::uint32_t bit = std::uint32_t{1} << i;
    if ((seen & bit) != 0) {
      json.fail(fmt::format("duplicate field `{}`", key));
      return kRepeatedKey;
    }
    seen |= bit;
    return static_cast<int>(i);
  }
  return kUnknownKey;
}

// Fails for the first required key (by its bit in `required`) that was not seen.
bool check_required(JsonPull& json, KeyNames names, std::uint32_t seen, std::uint32_t required) {
  if (json.failed()) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::uint32_t bit = std::uint32_t{1} << i;
    if ((required & bit) != 0 && (seen & bit) == 0) return json.fail(fmt::format("missing field `{}`", names[i]));
  }
  return true;
}

constexpr std::uint32_t bits(std::initializer_list<int> indexes) {
  std::uint32_t mask = 0;
  for (int i : indexes) mask |= std::uint32_t{1} << i;
  return mask;
}

bool read_nullable_string(JsonPull& json, std::optional<std::string>& out) {
  if (json.take_null()) {
    out.reset();
    return true;
  }
  out.emplace();
  return json.read_string(*out);
}

bool read_nullable_i64(JsonPull& json, std::optional<std::int64_t>& out) {
  if (json.take_null()) {
    out.reset();
    return true;
  }
  out.emplace();
  return json.read_i64(*out);
}

// Reads the elements of a JSON array, each with `read_one` into a new element of `out`.
template <class T, class F>
bool read_array(JsonPull& json, std::vector<T>& out, F read_one) {
  if (!json.begin_array("a sequence")) return false;
  while (json.next_element()) {
    out.emplace_back();
    if (!read_one(out.back())) return false;
  }
  return !json.failed();
}

// Reading state shared by the record readers: the reader and two reusable buffers.
struct Reader {
  JsonPull json;
  std::string key;
  std::string word;

  explicit Reader(std::string_view text) : json(text) {}

  bool unknown_variant(std::string_view expected) {
    return json.fail(fmt::format("unknown variant `{}`, expected one of {}", word, expected));
  }

  bool account(Account& out) {
    static constexpr std::string_view kNames[] = {"serverUrl", "username", "principalUrl", "homeUrl",
                                                  "acceptInvalidCerts"};
    if (!json.begin_object("struct Account")) return false;
    std::uint32_t seen = 0;
    while (json.next_member(key)) {
      switch (match_key(json, key, kNames, seen)) {
        case 0: json.read_string(out.server_url); break;
        case 1: json.read_string(out.username); break;
        case 2: json.read_string(out.principal_url); break;
        case 3: json.read_string(out.home_url); break;
        case 4: json.read_bool(out.accept_invalid_certs); break;
        case kUnknownKey: json.skip_value(); break;
        default: return false;
      }
    }
    return check_required(json, kNames, seen, bits({0, 1, 2, 3}));
  }

  bool task_list(TaskList& out) {
    static constexpr std::string_view kNames[] = {"id", "name", "color", "order", "readOnly", "ctag"};
    if (!json.begin_object("struct TaskList")) return false;
    std::uint32_t seen = 0;
    while (json.next_member(key)) {
      switch (match_key(json, key, kNames, seen)) {
        case 0: json.read_string(out.id); break;
        case 1: json.read_string(out.name); break;
        case 2: read_nullable_string(json, out.color); break;
        case 3: read_nullable_i64(json, out.order); break;
        case 4: json.read_bool(out.read_only); break;
        case 5: read_nullable_string(json, out.ctag); break;
        case kUnknownKey: json.skip_value(); break;
        default: return false;
      }
    }
    return check_required(json, kNames, seen, bits({0, 1}));
  }

  bool entry(Entry& out) {
    static constexpr std::string_view kNames[] = {"href", "listId", "etag", "ics", "state", "version"};
    if (!json.begin_object("struct Entry")) return false;
    std::uint32_t seen = 0;
    while (json.next_member(key)) {
      switch (match_key(json, key, kNames, seen)) {
        case 0: json.read_string(out.href); break;
        case 1: json.read_string(out.list_id); break;
        case 2: read_nullable_string(json, out.etag); break;
        case 3: json.read_string(out.ics); break;
        case 4: {
          if (!json.read_string(word)) return false;
          auto state = entry_state_from_name(word);
          if (!state) return unknown_variant("`synced`, `created`, `modified`, `deleted`");
          out.state = *state;
          break;
        }
        case 5: json.read_u64(out.version); break;
        case kUnknownKey: json.skip_value(); break;
        default: return false;
      }
    }
    return check_required(json, kNames, seen, bits({0, 1, 3, 4}));
  }

  bool conflict(Conflict& out) {
    static constexpr std::string_view kNames[] = {"href", "listId", "local", "remoteDeleted", "awaiting", "at"};
    if (!json.begin_object("struct Conflict")) return false;
    std::uint32_t seen = 0;
    while (json.next_member(key)) {
      switch (match_key(json, key, kNames, seen)) {
        case 0: json.read_string(out.href); break;
        case 1: json.read_string(out.list_id); break;
        case 2: read_nullable_string(json, out.local); break;
        case 3: json.read_bool(out.remote_deleted); break;
        case 4: json.read_bool(out.awaiting); break;
        case 5: json.read_string(out.at); break;
        case kUnknownKey: json.skip_value(); break;
        default: return false;
      }
    }
    return check_required(json, kNames, seen, bits({0, 1, 5}));
  }

  bool cal_event(CalEvent& out) {
    static constexpr std::string_view kNames[] = {"id",  "calendarId", "title",    "start",
                                                  "end", "allDay",     "location", "color"};
    if (!json.begin_object("struct CalEvent")) return false;
    std::uint32_t seen = 0;
    while (json.next_member(key)) {
      switch (match_key(json, key, kNames, seen)) {
        case 0: json.read_string(out.id); break;
        case 1: json.read_string(out.calendar_id); break;
        case 2: json.read_string(out.title); break;
        case 3: json.read_string(out.start); break;
        case 4: json.read_string(out.end); break;
        case 5: json.read_bool(out.all_day); break;
        case 6: read_nullable_string(json, out.location); break;
        case 7: read_nullable_string(json, out.color); break;
        case kUnknownKey: json.skip_value(); break;
        default: return false;
      }
    }
    return check_required(json, kNames, seen, bits({0, 1, 2, 3, 4, 5}));
  }

  bool cached_events(CachedEvents& out) {
    static constexpr std::string_view kNames[] = {"from", "to", "fetchedAt", "events"};
    if (!json.begin_object("struct CachedEvents")) return false;
    std::uint32_t seen = 0;
    while (json.next_member(key)) {
      switch (match_key(json, key, kNames, seen)) {
        case 0: json.read_string(out.from); break;
        case 1: json.read_string(out.to); break;
        case 2: json.read_string(out.fetched_at); break;
        case 3: read_array(json, out.events, [this](CalEvent& event) { return cal_event(event); }); break;
        case kUnknownKey: json.skip_value(); break;
        default: return false;
      }
    }
    return check_required(json, kNames, seen, bits({0, 1, 2, 3}));
  }

  bool version(Version& out) {
    static constexpr std::string_view kNames[] = {"at", "source", "ics"};
    if (!json.begin_object("struct Version")) return false;
    std::uint32_t seen = 0;
    while (json.next_member(key)) {
      switch (match_key(json, key, kNames, seen)) {
        case 0: json.read_string(out.at); break;
        case 1: {
          if (!json.read_string(word)) return false;
          auto source = version_source_from_name(word);
          if (!source) return unknown_variant("`created`, `here`, `elsewhere`, `earlier`");
          out.source = *source;
          break;
        }
        case 2: json.read_string(out.ics); break;
        case kUnknownKey: json.skip_value(); break;
        default: return false;
      }
    }
    return check_required(json, kNames, seen, bits({0, 1, 2}));
  }

  // The history's keys are data: each one is kept with its array, repeated ones included.
  bool history(std::vector<std::pair<std::string, std::vector<Version>>>& out) {
    if (!json.begin_object("a map")) return false;
    std::string href;
    while (json.next_member(href)) {
      std::vector<Version> versions;
      if (!read_array(json, versions, [this](Version& v) { return version(v); })) return false;
      out.emplace_back(std::move(href), std::move(versions));
      href = std::string();
    }
    return !json.failed();
  }

  bool persisted(Persisted& out) {
    static constexpr std::string_view kNames[] = {"schema",   "account",   "lists",  "entries",
                                                  "lastSync", "conflicts", "events", "history"};
    if (!json.begin_object("struct Persisted")) return false;
    std::uint32_t seen = 0;
    while (json.next_member(key)) {
      switch (match_key(json, key, kNames, seen)) {
        case 0: json.read_u32(out.schema); break;
        case 1:
          if (json.take_null()) {
            out.account.reset();
          } else {
            out.account.emplace();
            account(*out.account);
          }
          break;
        case 2: read_array(json, out.lists, [this](TaskList& list) { return task_list(list); }); break;
        case 3: read_array(json, out.entries, [this](Entry& e) { return entry(e); }); break;
        case 4: read_nullable_string(json, out.last_sync); break;
        case 5: read_array(json, out.conflicts, [this](Conflict& c) { return conflict(c); }); break;
        case 6: read_array(json, out.events, [this](CachedEvents& range) { return cached_events(range); }); break;
        case 7: history(out.history); break;
        case kUnknownKey: json.skip_value(); break;
        default: return false;
      }
    }
    return !json.failed();
  }
};

}  // namespace

Result<Persisted> parse_cache_text(std::string_view text) {
  Reader reader(text);
  Persisted out;
  reader.persisted(out);
  reader.json.finish();
  if (reader.json.failed()) return CoreError::invalid(reader.json.error());
  return out;
}

std::string cache_text_of_store(const Store& store) {
  const auto by_href = [](const auto* a, const auto* b) { return a->href < b->href; };

  std::size_t estimate = 256;
  std::vector<const Entry*> entries;
  entries.reserve(store.entries.size());
  for (const auto& [key, entry] : store.entries) {
    entries.push_back(&entry);
    estimate += 96 + entry.href.size() + entry.list_id.size() + entry.ics.size() + 24;
  }
  std::sort(entries.begin(), entries.end(), by_href);

  std::vector<const Conflict*> conflicts;
  conflicts.reserve(store.conflicts.size());
  for (const auto& [key, conflict] : store.conflicts) {
    conflicts.push_back(&conflict);
    estimate += 96 + conflict.href.size() + (conflict.local ? conflict.local->size() : 0);
  }
  std::sort(conflicts.begin(), conflicts.end(), by_href);

  struct HistoryItem {
    const std::string* href;
    const std::vector<Version>* versions;
  };
  std::vector<HistoryItem> history;
  history.reserve(store.history.size());
  for (const auto& [key, versions] : store.history) {
    auto entry = store.entries.find(key);
    if (entry == store.entries.end()) continue;
    history.push_back(HistoryItem{&entry->second.href, &versions});
    estimate += 8 + entry->second.href.size();
    for (const Version& version : versions) estimate += 64 + version.ics.size();
  }
  std::sort(history.begin(), history.end(),
            [](const HistoryItem& a, const HistoryItem& b) { return *a.href < *b.href; });

  for (const CachedEvents& range : store.events) estimate += 96 + 256 * range.events.size();

  std::string out;
  // Line breaks in the iCalendar texts grow by their escapes.
  out.reserve(estimate + estimate / 8);
  out += "{\"schema\":";
  append_json_uint(out, kCacheSchema);
  out += ",\"account\":";
  if (store.account) {
    append_account_json(out, *store.account);
  } else {
    out += "null";
  }
  out += ",\"lists\":[";
  for (std::size_t i = 0; i < store.lists.size(); ++i) {
    if (i != 0) out += ',';
    append_task_list_json(out, store.lists[i]);
  }
  out += "],\"entries\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i != 0) out += ',';
    append_entry_json(out, *entries[i]);
  }
  out += "],\"lastSync\":";
  append_json_nullable(out, store.last_sync);
  out += ",\"conflicts\":[";
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    if (i != 0) out += ',';
    append_conflict_json(out, *conflicts[i]);
  }
  out += "],\"events\":[";
  for (std::size_t i = 0; i < store.events.size(); ++i) {
    if (i != 0) out += ',';
    append_cached_events_json(out, store.events[i]);
  }
  out += "],\"history\":{";
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (i != 0) out += ',';
    append_json_string(out, *history[i].href);
    out += ":[";
    const std::vector<Version>& versions = *history[i].versions;
    for (std::size_t k = 0; k < versions.size(); ++k) {
      if (k != 0) out += ',';
      append_version_json(out, versions[k]);
    }
    out += ']';
  }
  out += "}}";
  return out;
}

}  // namespace tasks_core
