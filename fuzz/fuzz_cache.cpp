// Fuzzes the cache file reader: the pull reader against the strict tree reader, and the cache
// layout, whose written text must read back to the same store.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fuzz_check.hpp"
#include "json/json_pull.hpp"
#include "json/json_strict.hpp"
#include "store/cache_file.hpp"
#include "store/cache_format.hpp"

using namespace tasks_core;

namespace {

// Reads one value with the pull reader into a tree, noting repeated keys (which the pull reader
// hands on and the strict reader refuses).
bool pull_value(JsonPull& json, JsonValue& out, bool& repeated) {
  switch (json.peek()) {
    case JsonPull::Kind::Null:
      out = nullptr;
      return json.take_null();
    case JsonPull::Kind::Bool: {
      bool b = false;
      if (!json.read_bool(b)) return false;
      out = b;
      return true;
    }
    case JsonPull::Kind::Number: {
      JsonPull::Number n;
      if (!json.read_number(n)) return false;
      switch (n.form) {
        case JsonPull::Number::Form::Unsigned:
          out = n.magnitude;
          break;
        case JsonPull::Number::Form::Negative:
          out = n.magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                        : -static_cast<std::int64_t>(n.magnitude);
          break;
        case JsonPull::Number::Form::Float:
          out = std::strtod(std::string(n.text).c_str(), nullptr);
          break;
      }
      return true;
    }
    case JsonPull::Kind::String: {
      std::string s;
      if (!json.read_string(s)) return false;
      out = std::move(s);
      return true;
    }
    case JsonPull::Kind::Array: {
      out = JsonValue::array();
      if (!json.begin_array("a sequence")) return false;
      while (json.next_element()) {
        JsonValue element;
        if (!pull_value(json, element, repeated)) return false;
        out.push_back(std::move(element));
      }
      return !json.failed();
    }
    case JsonPull::Kind::Object: {
      out = JsonValue::object();
      if (!json.begin_object("a map")) return false;
      std::unordered_set<std::string> keys;
      std::string key;
      while (json.next_member(key)) {
        JsonValue member;
        if (!pull_value(json, member, repeated)) return false;
        if (!keys.insert(key).second) {
          repeated = true;
          continue;
        }
        out[key] = std::move(member);
      }
      return !json.failed();
    }
    case JsonPull::Kind::End:
    case JsonPull::Kind::Invalid:
      break;
  }
  return json.skip_value();  // fails with the reader's own message
}

std::filesystem::path scratch_file() {
  static const std::filesystem::path path = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "quorvel-fuzz-cache-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(folder.data()) != nullptr, "a scratch folder");
    return std::filesystem::path(folder) / "cache.json";
  }();
  return path;
}

// The store that a cache text opens to, written back to text.
std::string reopened(const std::string& text) {
  const std::filesystem::path path = scratch_file();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  Store store = open_store(path);
  FUZZ_CHECK(!store.cache_write_refused, "a readable cache file opens");
  return cache_text_of_store(store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The pull reader follows the strict reader's rules.
  JsonPull json(text);
  JsonValue pulled;
  bool repeated = false;
  const bool pull_ok = pull_value(json, pulled, repeated) && json.finish();
  Result<JsonValue> strict = parse_json_strict(text);
  if (strict) {
    FUZZ_CHECK(pull_ok, "the pull reader takes what the strict reader takes");
    FUZZ_CHECK(pulled == *strict, "both readers read the same values");
  } else if (pull_ok) {
    FUZZ_CHECK(repeated, "the pull reader refuses what the strict reader refuses, repeated keys aside");
  }
  if (!pull_ok) FUZZ_CHECK(!json.error().empty(), "a pull failure says what is wrong");

  // The cache layout: what reads is written to text that reads to the same store.
  Result<Persisted> persisted = parse_cache_text(text);
  if (!persisted) {
    FUZZ_CHECK(persisted.error().kind == CoreError::Kind::Invalid, "cache errors are Invalid");
    return 0;
  }
  const std::string written = reopened(std::string(text));
  Result<Persisted> again = parse_cache_text(written);
  FUZZ_CHECK(again.ok(), "a written cache reads again");
  FUZZ_CHECK(reopened(written) == written, "a written cache reads to the same store");
  return 0;
}
