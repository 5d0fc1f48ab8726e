// Quoting outside text in messages: a message repeats at most a short start of what it quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tasks_core {

// The text as a message may quote it: whole when it has at most `count` characters, else its
// first `count` characters followed by "… (N bytes)", so that no message repeats megabytes.
std::string shortened(std::string_view text, std::size_t count);

}  // namespace tasks_core
