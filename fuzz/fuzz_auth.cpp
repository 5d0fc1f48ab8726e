// Fuzzes the WWW-Authenticate reader and the answers formed from what it chose. Each input line is
// one header value of the same 401 answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "dav/auth.hpp"
#include "fuzz_check.hpp"
#include "url/url.hpp"

using namespace tasks_core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> values;
  // Using <= makes an empty input, or one ending in a newline, give a final empty value. For
  // example, "a\n" gives "a" and then "". When find returns npos, min clamps the end to the size.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    values.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }

  bool any_basic = false;
  bool any_digest = false;
  for (const std::string& value : values) {
    for (const Challenge& challenge : parse_challenges(value)) {
      FUZZ_CHECK(!challenge.scheme.empty(), "a challenge has a scheme");
      // Basic is matched in two spellings here, Digest in one.
      any_basic = any_basic || challenge.scheme == "Basic" || challenge.scheme == "basic";
      any_digest = any_digest || challenge.scheme == "Digest";
    }
  }

  const std::optional<AuthState> state = choose_auth(values);
  if (!state) {
    // When nothing is chosen, no challenge was spelled in either of the Basic forms checked above.
    FUZZ_CHECK(!any_basic, "an offered Basic is chosen when no Digest is usable");
    return 0;
  }
  FUZZ_CHECK(state->kind != AuthState::Kind::Unchallenged, "a chosen scheme is Basic or Digest");
  if (state->kind == AuthState::Kind::Digest) {
    const std::string& a = state->digest.algorithm;
    FUZZ_CHECK(a == "MD5" || a == "SHA-256" || a == "MD5-SESS" || a == "SHA-256-SESS", "a known algorithm");
    FUZZ_CHECK(!state->digest.qop || *state->digest.qop == "auth", "qop is auth or none");
  }

  // Parsed once and kept for every run.
  static const Url target = *Url::parse("https://dav.example.com/dav.php/calendars/u/tasks/?x=1");
  // Requested bytes are filled with the fixed pattern 0, 37, 74 and so on, so the same input forms
  // the same answer on every run.
  ScopedRandom random([](std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i * 37);
    return true;
  });
  std::uint32_t nonce_count = 0;
  // The quote and backslash test how the credentials are escaped inside the header value.
  const Credentials credentials{"us\"er", "p\\ss"};
  auto header = authorization_value(*state, nonce_count, credentials, "REPORT", target);
  FUZZ_CHECK(header.ok() && header->has_value(), "a challenged state gives an Authorization value");
  // A line feed in the value would split the header.
  FUZZ_CHECK((*header)->find('\n') == std::string::npos, "no line feed in the Authorization value");
  return 0;
}
