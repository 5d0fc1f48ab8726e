// JSON text as the page is handed it: ASCII only, so that the web engine keeps it as a one-byte string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The same JSON value written in ASCII: each character outside ASCII becomes a \u escape (a
// surrogate pair above U+FFFF), which JSON allows only inside strings, where it means the same
// character. Bytes that are not UTF-8 are read as U+FFFD first. None when the text is ASCII already.
//
// The engine stores a string with any character outside Latin-1 at two bytes a character and copies
// it between its processes that way; a snapshot of ten thousand tasks with a few accented letters
// would double in every copy and in the page's parse.
std::optional<std::string> ascii_json(std::string_view json);

}  // namespace quorvel
