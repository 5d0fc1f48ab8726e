#include "store/cache_format.hpp"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "json/json_pull.hpp"
#include "json/json_record_text.hpp"

namespace tasks_core {

namespace {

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

// "`a`, `b`, `c`": the texts of an enumeration as an error names them.
template <HasEnumTexts E>
std::string expected_texts() {
  std::string out;
  for (std::string_view text : EnumTexts<E>::texts) {
    if (!out.empty()) out += ", ";
    out += fmt::format("`{}`", text);
  }
  return out;
}

using History = std::vector<std::pair<std::string, std::vector<Version>>>;

// Reading state shared by the record readers: the reader and two reusable buffers. Records are
// read through their field lists (store.hpp, events.hpp), the file's root through Persisted's.
struct Reader {
  JsonPull json;
  std::string key;
  std::string word;

  Reader(std::string_view text, SkippedRecords& skipped_records) : json(text), skipped(skipped_records) {}

  // Reads one JSON object into a record. Keys may come in any order; unknown keys are skipped;
  // a listed key given twice or a missing required key fails.
  template <HasFieldList R>
  bool record(R& out) {
    static_assert(std::tuple_size_v<decltype(field_list_of<R>.fields)> <= 32, "one bit a field in `seen`");
    static const std::string expected = "struct " + std::string(field_list_of<R>.name);
    if (!json.begin_object(expected)) return false;
    std::uint32_t seen = 0;
    while (json.next_member(key)) {
      std::uint32_t bit = 1;
      bool matched = false;
      visit_fields(out, [&](std::string_view name, auto& member, FieldUse) {
        if (matched || name != key) {
          bit <<= 1;
          return;
        }
        matched = true;
        if ((seen & bit) != 0) {
          json.fail(fmt::format("duplicate field `{}`", key));
          return;
        }
        seen |= bit;
        value(member);
      });
      if (!matched) json.skip_value();
      if (json.failed()) return false;
    }
    if (json.failed()) return false;
    std::uint32_t bit = 1;
    visit_fields(out, [&](std::string_view name, auto&, FieldUse use) {
      if (use == FieldUse::required && (seen & bit) == 0 && !json.failed()) {
        json.fail(fmt::format("missing field `{}`", name));
      }
      bit <<= 1;
    });
    return !json.failed();
  }

  // Where the records of the lists that hold many go when they do not read.
  SkippedRecords& skipped;

  std::vector<std::string>& kept_list(const std::vector<Entry>*) { return skipped.entries; }
  std::vector<std::string>& kept_list(const std::vector<Conflict>*) { return skipped.conflicts; }
  std::vector<std::string>& kept_list(const std::vector<CachedEvents>*) { return skipped.events; }

  template <class T>
  static constexpr bool kSkippable =
      std::is_same_v<T, std::vector<Entry>> || std::is_same_v<T, std::vector<Conflict>> ||
      std::is_same_v<T, std::vector<CachedEvents>>;

  // After a record at `at` did not read: goes back, skips it (a fault of the syntax fails here for
  // good) and answers its text as written.
  bool set_aside(const JsonPull::Mark& at, std::string& text) {
    if (skipped.first_error.empty()) skipped.first_error = json.error();
    json.rewind(at);
    if (!json.skip_value()) return false;
    text = json.text_since(at);
    return true;
  }

  // A list of many records, each read alone: one that does not read is left out and kept.
  template <class T>
  bool tolerant_list(std::vector<T>& out) {
    if (!json.begin_array("a sequence")) return false;
    while (json.next_element()) {
      const JsonPull::Mark at = json.mark();
      out.emplace_back();
      if (value(out.back())) continue;
      out.pop_back();
      std::string text;
      if (!set_aside(at, text)) return false;
      kept_list(&out).push_back(std::move(text));
    }
    return !json.failed();
  }

  template <class T>
  bool value(T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
      return json.read_string(out);
    } else if constexpr (std::is_same_v<T, bool>) {
      return json.read_bool(out);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      return json.read_u64(out);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      return json.read_u32(out);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      return json.read_i64(out);
    } else if constexpr (HasEnumTexts<T>) {
      if (!json.read_string(word)) return false;
      const std::optional<T> found = enum_from_text<T>(word);
      if (!found) return json.fail(fmt::format("unknown variant `{}`, expected one of {}", word, expected_texts<T>()));
      out = *found;
      return true;
    } else if constexpr (is_optional_v<T>) {
      if (json.take_null()) {
        out.reset();
        return true;
      }
      out.emplace();
      return value(*out);
    } else if constexpr (std::is_same_v<T, History>) {
      return history(out);
    } else if constexpr (kSkippable<T>) {
      return tolerant_list(out);
    } else if constexpr (is_vector_v<T>) {
      return read_array(json, out, [this](auto& element) { return value(element); });
    } else {
      return record(out);
    }
  }

  // The history's keys are data: each one is kept with its array, repeated ones included.
  bool history(History& out) {
    if (!json.begin_object("a map")) return false;
    std::string href;
    while (json.next_member(href)) {
      const JsonPull::Mark at = json.mark();
      std::vector<Version> versions;
      if (value(versions)) {
        out.emplace_back(std::move(href), std::move(versions));
      } else {
        std::string text;
        if (!set_aside(at, text)) return false;
        skipped.history.emplace_back(std::move(href), std::move(text));
      }
      href = std::string();
    }
    return !json.failed();
  }
};

}  // namespace

std::string SkippedRecords::to_json() const {
  std::string out = "{";
  const auto list = [&out](std::string_view key, const std::vector<std::string>& texts) {
    if (texts.empty()) return;
    if (out.size() > 1) out += ',';
    append_json_string(out, key);
    out += ":[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i != 0) out += ',';
      out += texts[i];
    }
    out += ']';
  };
  list("entries", entries);
  list("conflicts", conflicts);
  list("events", events);
  if (!history.empty()) {
    if (out.size() > 1) out += ',';
    out += "\"history\":{";
    for (std::size_t i = 0; i < history.size(); ++i) {
      if (i != 0) out += ',';
      append_json_string(out, history[i].first);
      out += ':';
      out += history[i].second;
    }
    out += '}';
  }
  out += '}';
  return out;
}

Result<Persisted> parse_cache_text(std::string_view text) {
  Persisted out;
  Reader reader(text, out.skipped);
  reader.record(out);
  reader.json.finish();
  if (reader.json.failed()) return CoreError::invalid(reader.json.error());
  return out;
}

namespace {

const auto by_href = [](const auto* a, const auto* b) { return a->href < b->href; };

// The conflicts sorted by href, with the room they take in the file added to `estimate`.
std::vector<const Conflict*> sorted_conflicts(const Store& store, std::size_t& estimate) {
  std::vector<const Conflict*> conflicts;
  conflicts.reserve(store.conflicts.size());
  for (const auto& [key, conflict] : store.conflicts) {
    conflicts.push_back(&conflict);
    estimate += 96 + conflict.href.size() + (conflict.local ? conflict.local->size() : 0);
  }
  std::sort(conflicts.begin(), conflicts.end(), by_href);
  return conflicts;
}

std::size_t events_estimate(const Store& store) {
  std::size_t estimate = 0;
  for (const CachedEvents& range : store.events) estimate += 96 + 256 * range.events.size();
  return estimate;
}

// The root's keys up to the entries' array, which the caller writes next.
void append_head(std::string& out, const Store& store) {
  out += "{\"schema\":";
  append_json_uint(out, kCacheSchema);
  out += ",\"account\":";
  append_json_value(out, store.account);
  out += ",\"lists\":";
  append_json_value(out, store.lists);
  out += ",\"entries\":";
}

// The root's keys after the entries' array, up to the history's object, which the caller writes next.
void append_middle(std::string& out, const Store& store, const std::vector<const Conflict*>& conflicts) {
  out += ",\"lastSync\":";
  append_json_value(out, store.last_sync);
  out += ",\"conflicts\":";
  append_json_value(out, conflicts);
  out += ",\"events\":";
  append_json_value(out, store.events);
  out += ",\"history\":{";
}

}  // namespace

std::string cache_text_of_store(const Store& store) {
  std::size_t estimate = 256;
  std::vector<const Entry*> entries;
  entries.reserve(store.entries.size());
  for (const auto& [key, entry] : store.entries) {
    entries.push_back(&entry);
    estimate += 96 + entry.href.size() + entry.list_id.size() + entry.ics.size() + 24;
  }
  std::sort(entries.begin(), entries.end(), by_href);

  const std::vector<const Conflict*> conflicts = sorted_conflicts(store, estimate);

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

  estimate += events_estimate(store);

  std::string out;
  // Line breaks in the iCalendar texts grow by their escapes.
  out.reserve(estimate + estimate / 8);
  append_head(out, store);
  append_json_value(out, entries);
  append_middle(out, store, conflicts);
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (i != 0) out += ',';
    append_json_string(out, *history[i].href);
    out += ':';
    append_json_value(out, *history[i].versions);
  }
  out += "}}";
  return out;
}

std::string cache_text_of_kept(const Store& store, std::vector<const EntryTexts*> entries) {
  std::sort(entries.begin(), entries.end(), by_href);
  std::size_t estimate = 256 + events_estimate(store);
  for (const EntryTexts* texts : entries)
    estimate += 8 + texts->href.size() + texts->entry.size() + texts->history.size();
  const std::vector<const Conflict*> conflicts = sorted_conflicts(store, estimate);

  std::string out;
  out.reserve(estimate);
  append_head(out, store);
  out += '[';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i != 0) out += ',';
    out += entries[i]->entry;
  }
  out += ']';
  append_middle(out, store, conflicts);
  bool first = true;
  for (const EntryTexts* texts : entries) {
    if (texts->history.empty()) continue;
    if (!first) out += ',';
    first = false;
    append_json_string(out, texts->href);
    out += ':';
    out += texts->history;
  }
  out += "}}";
  return out;
}

}  // namespace tasks_core
