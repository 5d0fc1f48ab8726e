/*
 * Strips user information from the authority of a typed server address, leaving every other
 * character as typed.
 */
#include "session/server_address.hpp"

namespace quorvel {

std::string remove_userinfo(std::string_view address) {
  std::string cleaned;
  cleaned.reserve(address.size());
  for (char c : address) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }

  std::size_t start = 0;
  if (const auto separator = cleaned.find("://"); separator != std::string::npos) {
    start = separator + 3;
    while (start < cleaned.size() && (cleaned[start] == '/' || cleaned[start] == '\\')) ++start;
  }
  std::size_t end = cleaned.find_first_of("/\\?#", start);
  if (end == std::string::npos) end = cleaned.size();
  const auto at = std::string_view(cleaned).substr(start, end - start).rfind('@');
  // No "@" means the input is returned untouched, tabs and line breaks included.
  if (at == std::string_view::npos) return std::string(address);
  return cleaned.substr(0, start) + cleaned.substr(start + at + 1);
}

}  // namespace quorvel
