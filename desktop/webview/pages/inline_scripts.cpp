/*
 * Extracts, by regular expression, the text of each script element without a src attribute, and
 * computes a script text's policy hash source from its SHA-256 digest.
 */
#include "pages/inline_scripts.hpp"

#include <array>
#include <regex>

#include <openssl/evp.h>

#include "text/base64.hpp"

namespace quorvel {

std::vector<std::string> inline_scripts(std::string_view html) {
  // The lazy body stops at the first "</script>". The \b keeps "<scripts" from matching, and the
  // regexes are static so they are built only once.
  static const std::regex element(R"(<script\b([^>]*)>([\s\S]*?)</script>)", std::regex::icase);
  static const std::regex source(R"(\bsrc\s*=)", std::regex::icase);
  std::vector<std::string> scripts;
  const std::string text(html);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[1].str();
    if (!std::regex_search(attributes, source)) scripts.push_back((*it)[2].str());
  }
  return scripts;
}

std::string script_hash_source(std::string_view script) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // `length` receives the digest size, 32 bytes for SHA-256, and only that many bytes are encoded.
  EVP_Digest(script.data(), script.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return "sha256-" + tasks_core::base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

}  // namespace quorvel
