/*
 * Parses release versions and the JSON release manifest, picks this build's platform key, and
 * takes the signed version out of a minisign trusted comment. The updater compares a manifest's
 * version with the running one and later requires the trusted comment to name that same version.
 * Each reader answers none or an error text: malformed JSON becomes a discarded value, not an
 * exception.
 */
#include "update/release_manifest.hpp"

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using tasks_core::CoreError;

CoreError unreadable(const std::string& why) {
  return CoreError::invalid("the release manifest does not read: " + why);
}

// Null when the field is absent or not a string, so a field holding a number counts as missing.
const std::string* string_field(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

}  // namespace

std::string ReleaseVersion::text() const {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

std::optional<ReleaseVersion> read_release_version(std::string_view text) {
  ReleaseVersion version;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    const std::string_view part = i < 2 ? text.substr(0, dot) : text;
    if (i < 2 && dot == std::string_view::npos) return std::nullopt;
    // At most nine digits keeps each value below 10^9, so the uint32_t accumulation cannot
    // overflow.
    if (part.empty() || part.size() > 9 || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    version.parts[i] = value;
    if (i < 2) text.remove_prefix(dot + 1);
  }
  return version;
}

// Chosen at compile time from the target architecture; any other architecture gets
// "linux-unknown", which reads only if the manifest lists that key.
std::string_view update_platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

tasks_core::Result<ReleaseManifest> read_release_manifest(std::string_view text, std::string_view platform) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return unreadable("not a JSON object");
  const std::string* version_text = string_field(json, "version");
  if (!version_text) return unreadable("no version");
  const auto version = read_release_version(*version_text);
  if (!version) return unreadable("the version \"" + *version_text + "\" is not a release version");
  const auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object()) return unreadable("no platforms");
  const auto entry = platforms->find(std::string(platform));
  // Only this platform's entry is read; the entries for other platforms are never checked.
  if (entry == platforms->end() || !entry->is_object()) return unreadable("no package for " + std::string(platform));
  const std::string* url = string_field(*entry, "url");
  const std::string* signature = string_field(*entry, "signature");
  if (!url || !signature) return unreadable("the package has no url or signature");
  if (url->rfind("https://", 0) != 0) return unreadable("the package's address is not https");
  const auto size = entry->find("size");
  // A missing size is accepted. A size that is present must be an unsigned JSON integer, so a
  // negative, fractional or quoted size fails.
  if (size != entry->end() && !size->is_number_unsigned())
    return unreadable("the package's size is not a number of bytes");

  ReleaseManifest manifest;
  manifest.version = *version;
  // notes and pub_date are optional and stay empty when they are missing or are not strings.
  if (const std::string* notes = string_field(json, "notes")) manifest.notes = *notes;
  if (const std::string* date = string_field(json, "pub_date")) manifest.pub_date = *date;
  manifest.url = *url;
  manifest.signature = *signature;
  if (size != entry->end()) manifest.size = size->get<std::uint64_t>();
  return manifest;
}

std::optional<ReleaseVersion> trusted_comment_version(std::string_view trusted_comment) {
  constexpr std::string_view kPrefix = "version:";
  std::optional<ReleaseVersion> found;
  std::size_t count = 0;
  while (!trusted_comment.empty()) {
    const auto space = trusted_comment.find_first_of(" \t");
    const std::string_view word = trusted_comment.substr(0, space);
    if (word.substr(0, kPrefix.size()) == kPrefix) {
      ++count;
      found = read_release_version(word.substr(kPrefix.size()));
    }
    if (space == std::string_view::npos) break;
    trusted_comment.remove_prefix(space + 1);
  }
  // A second version word is refused even when both words name the same version.
  if (count != 1) return std::nullopt;
  return found;
}

}  // namespace quorvel
