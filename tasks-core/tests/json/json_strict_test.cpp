/*
 * Tests a strict JSON parser and the typed readers built on it by comparing exact error texts or
 * re-serialised output. Helpers turn each Result into one comparable string: parse_error_of for
 * the parser, outcome for single-value readers, and edit_error for a record read through
 * JsonFields. The record tests call JsonFields' per-key readers one after another and check f.ok()
 * once at the end; the cases show that the error reported is the first bad value in document
 * order. The writing test checks that to_json_text keeps insertion order, replaces bad UTF-8 and
 * produces text that parses back.
 */
#include <gtest/gtest.h>

#include "json/json_strict.hpp"

using namespace tasks_core;

namespace {

// Returns the error text on failure, or "ok: " plus the re-serialised value on success, so one
// string comparison covers both outcomes. Every failure is also expected to be of kind Invalid.
std::string parse_error_of(std::string_view text) {
  auto r = parse_json_strict(text);
  if (r.ok()) return "ok: " + to_json_text(*r);
  EXPECT_EQ(r.error().kind, CoreError::Kind::Invalid);
  return r.error().text;
}

// Parses text that the caller expects to be valid. On failure it records a test failure with the
// input and message, then returns a default JsonValue so the test carries on instead of reading
// from a failed Result.
JsonValue parse(std::string_view text) {
  auto r = parse_json_strict(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().text);
  return r.ok() ? std::move(r).value() : JsonValue();
}

// Renders a reader's Result as "ok " plus the value, or as the bare error text. Integers go
// through std::to_string, so read_u8's value 255 prints as "255" rather than as a character.
template <class T>
std::string outcome(const Result<T>& r) {
  if (!r.ok()) return r.error().text;
  // if constexpr discards the branch that does not apply at compile time. std::to_string has no
  // overload for std::string, so a plain if would not compile for string readers.
  if constexpr (std::is_same_v<T, std::string>) {
    return "ok " + r.value();
  } else {
    return "ok " + std::to_string(r.value());
  }
}

// A record shaped like a task edit, to exercise the field readers the way command arguments use them.
struct Edit {
  std::optional<std::string> summary;
  // Nullable tells three states apart: absent, null and a value. The std::optional fields have
  // only two states, so a JSON null reads as absent for them.
  Nullable<std::string> description;
  std::optional<std::uint8_t> priority;
  std::optional<std::int64_t> sort_order;
  Nullable<std::uint32_t> planned_minutes;
  std::optional<std::vector<std::string>> categories;
  // Index into read_status's list of texts; "in-process" gives 1.
  std::optional<std::size_t> status;
};

// Maps a status text to its position in the list. The description text is used only when the value
// is neither a string nor a map, as the `{"status":3}` case shows.
Result<std::size_t> read_status(const JsonValue& v) {
  return read_unit_variant(v, "a task status (needs-action, in-process, completed or cancelled)",
                           {"needs-action", "in-process", "completed", "cancelled"});
}

// The field readers record an error instead of returning early, so every field call runs
// unconditionally. The single f.ok() check then reports the first bad value in document order, not
// the first in call order: summary is read before plannedMinutes, yet a bad plannedMinutes that
// comes first in the text wins.
Result<Edit> read_edit(const JsonValue& v) {
  JsonFields f(v, "an object of task changes");
  Edit e;
  e.summary = f.optional("summary", read_string);
  e.description = f.nullable("description", read_string);
  e.status = f.optional("status", read_status);
  e.priority = f.optional("priority", read_u8);
  e.categories = f.optional("categories", read_string_list);
  e.sort_order = f.optional("sortOrder", read_i64);
  e.planned_minutes = f.nullable("plannedMinutes", read_u32);
  // Without this check, a partly filled Edit would be returned even though a field failed to read.
  if (!f.ok()) return f.error();
  return e;
}

// Collapses read_edit to "ok" or its error text. The input must itself be valid JSON, because
// parse() flags a test failure otherwise.
std::string edit_error(std::string_view text) {
  auto e = read_edit(parse(text));
  return e.ok() ? "ok" : e.error().text;
}

}  // namespace

// Line and column are 1-based, and the column is the position of the last byte read when the error
// is found. For example, "{} x" reports column 4 at the x, "[1e999]" reports column 6 at the last
// digit, and empty input gives column 0.
TEST(JsonStrictTest, RefusesWhatLenientParsersAccept) {
  struct Case {
    std::string text;
    std::string outcome;
  };
  // The NUL-byte inputs use the length-taking std::string constructor, because a plain literal
  // would stop at the first NUL. The recursion rows fix the depth limit: 128 nested arrays are
  // accepted and 129 are refused.
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "unexpected byte order mark at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  ]", "trailing characters at line 3 column 3"},
      {"[1] // note", "trailing characters at line 1 column 5"},
      {"{\"summary\":\"a\",\"summary\":\"b\"}", "duplicate field `summary`"},
      {"{\"x\":[{\"k\":1,\"k\":null}]}", "duplicate field `k`"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"x", "expected value at line 1 column 1"},
      {"{\"a\":1,}", "key must be a string at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 10"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"[1e999]", "number out of range at line 1 column 6"},
      // Found by fuzzing: a NUL byte ended the input, so whatever followed it was never looked at.
      {std::string("2\0{n \x86", 6), "trailing characters at line 1 column 2"},
      {std::string("{}\n \0", 5), "trailing characters at line 2 column 2"},
      {std::string("[\"a\0\"]", 6),
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {std::string(129, '[') + std::string(129, ']'), "recursion limit exceeded"},
      // Accepted: the same key in different objects, deep but allowed nesting, big integers as floats.
      {"[{\"k\":1},{\"k\":2}]", "ok: [{\"k\":1},{\"k\":2}]"},
      {std::string(128, '[') + std::string(128, ']'), "ok: " + std::string(128, '[') + std::string(128, ']')},
      {" {\"b\":1,\"a\":2} \r\n", "ok: {\"b\":1,\"a\":2}"},
      {"18446744073709551616", "ok: 1.8446744073709552e+19"},
  };
  // Streaming c.text into the failure message identifies which row failed.
  for (const auto& c : cases) EXPECT_EQ(parse_error_of(c.text), c.outcome) << c.text;
}

// Builds the text of an object with 40 keys, k0 to k39, that ends in a trailing comma. The test
// then either closes it or appends a repeated key, so duplicates are checked for an early key and
// for the last one in an object of this size.
TEST(JsonStrictTest, LargeObjectsStillCatchRepeatedKeys) {
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // substr drops the final comma before closing the brace, because a trailing comma is itself an
  // error (see the `{"a":1,}` case).
  JsonValue ok = parse(text.substr(0, text.size() - 1) + "}");
  ASSERT_EQ(ok.size(), 40u);
  EXPECT_EQ(ok.begin().key(), "k0");  // document order kept
  EXPECT_EQ(ok["k39"], 39);
  // Appending "k3":0} after the kept comma makes the text well-formed apart from the repeated key,
  // so the duplicate is the only error.
  EXPECT_EQ(parse_error_of(text + "\"k3\":0}"), "duplicate field `k3`");
  EXPECT_EQ(parse_error_of(text + "\"k39\":0}"), "duplicate field `k39`");
}

// Each row gives one JSON value and the expected outcomes of the u8, u32, i64 and string readers.
// Integers are range-checked for each target: 256 fails u8, -1 fails both unsigned readers, and
// 2^63 fails i64. Any number written with a fraction or an exponent counts as floating point and
// is refused by every integer reader; 1e2 is reported as `100.0`.
TEST(JsonStrictTest, ValueReaders) {
  struct Case {
    std::string json;
    std::string u8, u32, i64, str;
  };
  const Case cases[] = {
      {"255", "ok 255", "ok 255", "ok 255", "invalid type: integer `255`, expected a string"},
      {"256", "invalid value: integer `256`, expected u8", "ok 256", "ok 256",
       "invalid type: integer `256`, expected a string"},
      {"-1", "invalid value: integer `-1`, expected u8", "invalid value: integer `-1`, expected u32", "ok -1",
       "invalid type: integer `-1`, expected a string"},
      {"2.0", "invalid type: floating point `2.0`, expected u8", "invalid type: floating point `2.0`, expected u32",
       "invalid type: floating point `2.0`, expected i64", "invalid type: floating point `2.0`, expected a string"},
      {"1e2", "invalid type: floating point `100.0`, expected u8", "invalid type: floating point `100.0`, expected u32",
       "invalid type: floating point `100.0`, expected i64", "invalid type: floating point `100.0`, expected a string"},
      {"4294967295", "invalid value: integer `4294967295`, expected u8", "ok 4294967295", "ok 4294967295",
       "invalid type: integer `4294967295`, expected a string"},
      {"4294967296", "invalid value: integer `4294967296`, expected u8",
       "invalid value: integer `4294967296`, expected u32", "ok 4294967296",
       "invalid type: integer `4294967296`, expected a string"},
      {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u8",
       "invalid value: integer `-9223372036854775808`, expected u32", "ok -9223372036854775808",
       "invalid type: integer `-9223372036854775808`, expected a string"},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected u8",
       "invalid value: integer `9223372036854775808`, expected u32",
       "invalid value: integer `9223372036854775808`, expected i64",
       "invalid type: integer `9223372036854775808`, expected a string"},
      {"\"7\"", "invalid type: string \"7\", expected u8", "invalid type: string \"7\", expected u32",
       "invalid type: string \"7\", expected i64", "ok 7"},
      {"null", "invalid type: null, expected u8", "invalid type: null, expected u32",
       "invalid type: null, expected i64", "invalid type: null, expected a string"},
      {"true", "invalid type: boolean `true`, expected u8", "invalid type: boolean `true`, expected u32",
       "invalid type: boolean `true`, expected i64", "invalid type: boolean `true`, expected a string"},
      {"[]", "invalid type: sequence, expected u8", "invalid type: sequence, expected u32",
       "invalid type: sequence, expected i64", "invalid type: sequence, expected a string"},
      {"{}", "invalid type: map, expected u8", "invalid type: map, expected u32", "invalid type: map, expected i64",
       "invalid type: map, expected a string"},
  };
  for (const auto& c : cases) {
    JsonValue v = parse(c.json);
    EXPECT_EQ(outcome(read_u8(v)), c.u8) << c.json;
    EXPECT_EQ(outcome(read_u32(v)), c.u32) << c.json;
    EXPECT_EQ(outcome(read_i64(v)), c.i64) << c.json;
    EXPECT_EQ(outcome(read_string(v)), c.str) << c.json;
  }
  // read_bool accepts only true or false; 0 is not converted.
  EXPECT_EQ(outcome(read_bool(parse("0"))), "invalid type: integer `0`, expected a boolean");
  EXPECT_TRUE(read_bool(parse("false")).ok());
  // A string value in an error message is shown with its escapes written out again, so the
  // embedded quotes and newline appear as \" and \n.
  EXPECT_EQ(outcome(read_u8(parse("\"say \\\"hi\\\"\\n\""))),
            "invalid type: string \"say \\\"hi\\\"\\n\", expected u8");
}

// One object checks several rules at once. Unknown keys, even nested ones, are skipped without
// error. Key matching is case-sensitive. A null gives nullopt for an optional field but is_null
// for a Nullable field. The u32 maximum is accepted for plannedMinutes.
TEST(JsonStrictTest, RecordFieldsAbsentNullAndValue) {
  auto e = read_edit(parse(R"({"summary":null,"description":null,"plannedMinutes":4294967295,"sortorder":"x",
                              "categories":["a","b"],"unknown":{"deep":[1,{"x":null}]},"status":"in-process"})"));
  ASSERT_TRUE(e.ok()) << e.error();
  EXPECT_EQ(e->summary, std::nullopt);  // null reads like absence for a two-state field
  EXPECT_TRUE(e->description.is_null());
  EXPECT_TRUE(e->planned_minutes.has_value());
  EXPECT_EQ(e->planned_minutes.value(), 4294967295u);
  EXPECT_EQ(e->sort_order, std::nullopt);  // "sortorder" is not "sortOrder": ignored
  EXPECT_EQ(e->categories, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(e->status, 1u);

  // An empty object leaves Nullable fields absent, which is distinct from the null case above.
  auto empty = read_edit(parse("{}"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->description.is_absent());
  EXPECT_TRUE(empty->planned_minutes.is_absent());
  // An empty string counts as a value, not as absence or null.
  auto set = read_edit(parse(R"({"description":""})"));
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->description.has_value());
  EXPECT_EQ(set->description.value(), "");
}

// When the whole value is not an object, the JsonFields description names what was expected. Field
// errors append "for key `name`". A unit variant accepts either a string or a one-key map whose
// value is null; an empty map, a non-null value and a wrong-case text are each refused with their
// own message.
TEST(JsonStrictTest, RecordErrorsNameTheKey) {
  struct Case {
    std::string json;
    std::string error;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected an object of task changes"},
      {"\"x\"", "invalid type: string \"x\", expected an object of task changes"},
      {"[]", "invalid type: sequence, expected an object of task changes"},
      {R"({"priority":255})", "ok"},
      {R"({"priority":256})", "invalid value: integer `256`, expected u8 for key `priority`"},
      {R"({"priority":2.0})", "invalid type: floating point `2.0`, expected u8 for key `priority`"},
      {R"({"plannedMinutes":-5})", "invalid value: integer `-5`, expected u32 for key `plannedMinutes`"},
      {R"({"sortOrder":-9223372036854775808})", "ok"},
      {R"({"sortOrder":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 for key `sortOrder`"},
      {R"({"categories":null})", "ok"},
      {R"({"categories":["a",5]})", "invalid type: integer `5`, expected a string for key `categories`"},
      {R"({"categories":"a"})", "invalid type: string \"a\", expected a sequence for key `categories`"},
      {R"({"summary":5})", "invalid type: integer `5`, expected a string for key `summary`"},
      {R"({"status":"Completed"})",
       "unknown variant `Completed`, expected one of `needs-action`, `in-process`, `completed`, `cancelled` for key "
       "`status`"},
      {R"({"status":{"completed":null}})", "ok"},
      {R"({"status":{"completed":1}})", "invalid type: integer `1`, expected unit variant for key `status`"},
      {R"({"status":{}})", "invalid value: map, expected map with a single key for key `status`"},
      {R"({"status":3})",
       "invalid type: integer `3`, expected a task status (needs-action, in-process, completed or cancelled) for key "
       "`status`"},
      // The first bad value in document order wins, whatever order the record reads its fields in.
      {R"({"plannedMinutes":"x","summary":1})", "invalid type: string \"x\", expected u32 for key `plannedMinutes`"},
      {R"({"summary":1,"plannedMinutes":"x"})", "invalid type: integer `1`, expected a string for key `summary`"},
  };
  // Each row compares the full text, so a change in wording or key naming shows up here.
  for (const auto& c : cases) EXPECT_EQ(edit_error(c.json), c.error) << c.json;
}

// required treats null as a bad value rather than as a missing key. value_or returns the fallback
// only for an absent key and also rejects null. A missing field is reported only when no bad value
// was found, so {"token":"x"} reports the token and not the missing listId.
TEST(JsonStrictTest, RequiredFieldsAndDefaults) {
  auto read_args = [](const JsonValue& v) -> Result<std::pair<std::string, std::vector<std::string>>> {
    JsonFields f(v, "struct CreateArgs");
    std::string list_id = f.required("listId", read_string);
    std::vector<std::string> tags = f.value_or("tags", read_string_list, std::vector<std::string>{});
    // token is read only so that its presence and type are checked; its value is discarded.
    std::uint64_t token = f.required("token", read_u64);
    (void)token;
    if (!f.ok()) return f.error();
    return std::make_pair(list_id, tags);
  };
  struct Case {
    std::string json;
    std::string outcome;
  };
  const Case cases[] = {
      {R"({"listId":"l","token":1})", "ok l 0"},
      {R"({"listId":"l","token":1,"tags":["x"]})", "ok l 1"},
      {R"({"token":1})", "missing field `listId`"},
      {R"({})", "missing field `listId`"},
      {R"({"listId":null,"token":1})", "invalid type: null, expected a string for key `listId`"},
      {R"({"listId":"l","token":1,"tags":null})", "invalid type: null, expected a sequence for key `tags`"},
      // A bad value is reported before a missing field.
      {R"({"token":"x"})", "invalid type: string \"x\", expected u64 for key `token`"},
  };
  for (const auto& c : cases) {
    auto r = read_args(parse(c.json));
    // Success is summarised as the list id and the number of tags; "ok l 0" shows that absent tags
    // fell back to the empty list.
    const std::string got = r.ok() ? "ok " + r->first + " " + std::to_string(r->second.size()) : r.error().text;
    EXPECT_EQ(got, c.outcome) << c.json;
  }
}

// The description argument does not appear in unknown-variant messages; those list the accepted
// texts instead. One text is shown alone, two are joined with "or", and the four status texts are
// written as "one of" followed by a comma-separated list.
TEST(JsonStrictTest, VariantMessagesListTheTexts) {
  EXPECT_EQ(read_unit_variant(parse("\"end\""), "due or start", {"due", "start"}).error().text,
            "unknown variant `end`, expected `due` or `start`");
  // The result is the zero-based position of the matched text, so "start" gives 1.
  EXPECT_EQ(read_unit_variant(parse("\"start\""), "due or start", {"due", "start"}).value(), 1u);
  EXPECT_EQ(read_unit_variant(parse("\"b\""), "enum One", {"a"}).error().text, "unknown variant `b`, expected `a`");
}

// Keys are inserted out of sorted order, and the expected text keeps them as inserted (zeta before
// alpha). The invalid byte becomes the replacement character EF BF BD, and tab and quote are
// escaped. An indent of 2 puts nested members on their own lines.
TEST(JsonStrictTest, WritingNeverThrowsAndKeepsKeyOrder) {
  JsonValue v = JsonValue::object();
  v["zeta"] = "bad \xFF byte";
  v["alpha"] = JsonValue::array({1, 2.5, nullptr, true});
  v["ctl"] = "tab\tquote\"";
  EXPECT_EQ(to_json_text(v),
            "{\"zeta\":\"bad \xEF\xBF\xBD byte\",\"alpha\":[1,2.5,null,true],\"ctl\":\"tab\\tquote\\\"\"}");
  EXPECT_EQ(to_json_text(JsonValue::object({{"a", JsonValue::array()}}), 2), "{\n  \"a\": []\n}");
  // A plain nlohmann::json holding a lone lead byte is still written, with a replacement character
  // where the bad byte was.
  nlohmann::json plain = "\xC3";
  EXPECT_EQ(to_json_text(plain), "\"\xEF\xBF\xBD\"");
  // What is written reads back.
  EXPECT_EQ(to_json_text(parse(to_json_text(v))), to_json_text(v));
}
