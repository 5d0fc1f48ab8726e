// Base64 encoding (RFC 4648, standard alphabet, padded with "=").
#pragma once

#include <string>
#include <string_view>

namespace tasks_core {

std::string base64_encode(std::string_view bytes);

}  // namespace tasks_core
