// The inline scripts of a page and their hash sources, as the page's security policy allows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The exact texts between "<script ...>" and "</script>" of every script element without a src
// attribute, in document order (tag names and "src" in any letter case).
std::vector<std::string> inline_scripts(std::string_view html);

// The policy's hash source for a script text without its quotes: "sha256-" and the Base64 of the
// SHA-256 of the text's bytes.
std::string script_hash_source(std::string_view script);

}  // namespace quorvel
