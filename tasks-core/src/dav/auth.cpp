/*
 * Reads WWW-Authenticate values into ordered challenges, picks one scheme and builds the matching
 * Authorization value. choose_auth runs parse_challenges on each value and keeps the Digest
 * challenges that digest_from accepts, meaning those with a nonce and a known algorithm. It puts
 * SHA-256 ones first and falls back to Basic. authorization_value turns the chosen AuthState into
 * a header; for Digest it first advances the caller's nonce count and draws a random client nonce.
 * digest_authorization then computes HA1, HA2 and the response with digest_hash.
 */
#include "dav/auth.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/clock.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

// Expects s[i] to be the opening quote and unescapes backslash pairs. On return i sits just past
// the closing quote, or at s.size() when there is none. Example: the input "a\"b" gives a"b.
std::string read_quoted(std::string_view s, std::size_t& i) {
  std::string value;
  ++i;  // opening quote
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return value;
    }
    // A backslash that is the last character has nothing to escape, so the next line keeps it as
    // itself.
    if (c == '\\' && i + 1 < s.size()) {
      value += s[i + 1];
      i += 2;
      continue;
    }
    value += c;
    ++i;
  }
  return value;  // no closing quote: the value runs to the end
}

// Parameter names match ignoring ASCII case; when a name repeats, the first occurrence wins.
const std::string* find_param(const Challenge& challenge, std::string_view name) {
  for (const auto& [key, value] : challenge.params) {
    if (ascii_iequals(key, name)) return &value;
  }
  return nullptr;
}

// The algorithm defaults to MD5 and is upper-cased before the check, so "sha-256-sess" is accepted
// as "SHA-256-SESS".
std::optional<DigestChallenge> digest_from(const Challenge& challenge) {
  const std::string* nonce = find_param(challenge, "nonce");
  if (!nonce) return std::nullopt;
  DigestChallenge d;
  d.nonce = *nonce;
  const std::string* algorithm = find_param(challenge, "algorithm");
  d.algorithm = algorithm ? ascii_upper(*algorithm) : "MD5";
  if (d.algorithm != "MD5" && d.algorithm != "SHA-256" && d.algorithm != "MD5-SESS" && d.algorithm != "SHA-256-SESS") {
    return std::nullopt;
  }
  if (const std::string* realm = find_param(challenge, "realm")) d.realm = *realm;
  if (const std::string* opaque = find_param(challenge, "opaque")) d.opaque = *opaque;
  // qop is a comma list and only "auth" is kept. "auth-int, auth" yields "auth", while "auth-int"
  // alone leaves qop empty, so the answer takes the form without nc and cnonce.
  if (const std::string* qop = find_param(challenge, "qop")) {
    std::string_view rest = *qop;
    while (true) {
      std::size_t comma = rest.find(',');
      // On the last item comma is npos, and substr(0, npos) takes the rest.
      if (ascii_iequals(trim(rest.substr(0, comma)), "auth")) {
        d.qop = "auth";
        break;
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (const std::string* stale = find_param(challenge, "stale")) d.stale = ascii_iequals(*stale, "true");
  return d;
}

// Prefixes each backslash and double quote with a backslash so the value can sit inside a
// quoted-string.
std::string escape_quoted(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

// A token not followed by "=" starts a new challenge, and a token followed by "=" is a parameter
// of the latest one. Example: `Digest realm="x", nonce=abc, Basic` gives Digest{realm=x,
// nonce=abc} and Basic{}.
std::vector<Challenge> parse_challenges(std::string_view value) {
  std::vector<Challenge> challenges;
  std::size_t i = 0;
  const std::size_t n = value.size();
  while (true) {
    // 1. Skip white space and commas.
    while (i < n) {
      if (value[i] == ',') {
        ++i;
      } else if (std::size_t ws = white_space_at(value, i)) {
        i += ws;
      } else {
        break;
      }
    }
    if (i >= n) break;
    // 2. A token ends at white space, a comma or "=".
    const std::size_t token_start = i;
    while (i < n && value[i] != ',' && value[i] != '=' && white_space_at(value, i) == 0) ++i;
    const std::string_view token = value.substr(token_start, i - token_start);
    // 3. Spaces, then "=": a parameter; otherwise a new scheme.
    std::size_t j = i;
    while (j < n && value[j] == ' ') ++j;
    if (j >= n || value[j] != '=') {
      challenges.push_back(Challenge{std::string(token), {}});
      continue;
    }
    // 4. The parameter's value.
    i = j + 1;
    while (i < n && value[i] == ' ') ++i;
    std::string param_value;
    if (i < n && value[i] == '"') {
      param_value = read_quoted(value, i);
    } else if (i < n) {
      // An unquoted value runs to the next comma, spaces included; the trim below removes the
      // outer ones.
      const std::size_t comma = value.find(',', i);
      const std::size_t end = comma == std::string_view::npos ? n : comma;
      param_value.assign(value.substr(i, end - i));
      i = end;
    }
    // 5. Trimmed; dropped when no challenge has started.
    if (!challenges.empty()) {
      challenges.back().params.emplace_back(std::string(token), std::string(trim(param_value)));
    }
  }
  return challenges;
}

// stable_partition keeps answer order within each group: [MD5, SHA-256-SESS, SHA-256] becomes
// [SHA-256-SESS, SHA-256, MD5].
void sort_challenges(std::vector<DigestChallenge>& challenges) {
  std::stable_partition(challenges.begin(), challenges.end(),
                        [](const DigestChallenge& c) { return c.algorithm.rfind("SHA-256", 0) == 0; });
}

std::optional<AuthState> choose_auth(const std::vector<std::string>& values) {
  std::vector<DigestChallenge> digests;
  bool basic = false;
  for (const auto& value : values) {
    for (const auto& challenge : parse_challenges(value)) {
      if (ascii_iequals(challenge.scheme, "Digest")) {
        if (auto d = digest_from(challenge)) digests.push_back(std::move(*d));
      } else if (ascii_iequals(challenge.scheme, "Basic")) {
        basic = true;
      }
    }
  }
  if (!digests.empty()) {
    sort_challenges(digests);
    // front() is the first SHA-256 challenge in answer order, or else the first MD5 one.
    return AuthState::digest_of(std::move(digests.front()));
  }
  // Basic is chosen only when no Digest challenge was usable; other schemes are ignored.
  if (basic) return AuthState::basic();
  return std::nullopt;
}

std::string hex_lower(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // High nibble first: 0x3c becomes "3c".
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xF];
  }
  return out;
}

std::string digest_hash(std::string_view algorithm, std::string_view data) {
  // Matching on the prefix sends SHA-256-SESS to SHA-256 as well; any other algorithm text hashes
  // with MD5.
  const EVP_MD* md = algorithm.rfind("SHA-256", 0) == 0 ? EVP_sha256() : EVP_md5();
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  // Returns an empty string when EVP_Digest fails.
  if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1) return {};
  return hex_lower(out.data(), length);
}

std::string basic_authorization(const Credentials& credentials) {
  return "Basic " + base64_encode(credentials.username + ":" + credentials.password);
}

std::string digest_authorization(const DigestChallenge& c, std::uint32_t nc, std::string_view cnonce,
                                 const Credentials& credentials, std::string_view method, std::string_view uri) {
  // Eight lower-case hex digits plus the terminator: nc 1 becomes "00000001".
  char nc_text[9];
  std::snprintf(nc_text, sizeof nc_text, "%08x", static_cast<unsigned>(nc));
  const auto H = [&](const std::string& x) { return digest_hash(c.algorithm, x); };
  std::string ha1 = H(credentials.username + ":" + c.realm + ":" + credentials.password);
  // For the -SESS variants HA1 is hashed again together with the server nonce and the client
  // nonce.
  if (c.algorithm.size() > 5 && c.algorithm.compare(c.algorithm.size() - 5, 5, "-SESS") == 0) {
    ha1 = H(ha1 + ":" + c.nonce + ":" + std::string(cnonce));
  }
  const std::string ha2 = H(std::string(method) + ":" + std::string(uri));
  // With qop the response also binds nc, cnonce and qop; without it only the nonce and HA2 are
  // hashed.
  const std::string response =
      c.qop ? H(ha1 + ":" + c.nonce + ":" + nc_text + ":" + std::string(cnonce) + ":" + *c.qop + ":" + ha2)
            : H(ha1 + ":" + c.nonce + ":" + ha2);
  // algorithm is written unquoted, and the hex response is inserted without escaping.
  std::string out = "Digest username=\"" + escape_quoted(credentials.username) + "\", realm=\"" +
                    escape_quoted(c.realm) + "\", nonce=\"" + escape_quoted(c.nonce) + "\", uri=\"" +
                    escape_quoted(uri) + "\", algorithm=" + c.algorithm + ", response=\"" + response + "\"";
  if (c.qop) {
    out += ", qop=" + *c.qop + ", nc=" + nc_text + ", cnonce=\"" + std::string(cnonce) + "\"";
  }
  if (c.opaque) out += ", opaque=\"" + escape_quoted(*c.opaque) + "\"";
  return out;
}

// Unchallenged gives an empty optional and Basic leaves nonce_count unchanged; only Digest reaches
// the code below the switch.
Result<std::optional<std::string>> authorization_value(const AuthState& state, std::uint32_t& nonce_count,
                                                       const Credentials& credentials, std::string_view method,
                                                       const Url& url) {
  switch (state.kind) {
    case AuthState::Kind::Unchallenged:
      return std::optional<std::string>();
    case AuthState::Kind::Basic:
      return std::optional<std::string>(basic_authorization(credentials));
    case AuthState::Kind::Digest:
      break;
  }
  // The count is raised before use, so the request after a reset to 0 sends nc 00000001.
  ++nonce_count;
  std::array<std::uint8_t, 12> random{};
  if (!random_bytes(random.data(), random.size())) {
    return CoreError::internal("no secure random source for the Digest client nonce");
  }
  // 12 random bytes give a 24-character hex client nonce.
  const std::string cnonce = hex_lower(random.data(), random.size());
  return std::optional<std::string>(
      digest_authorization(state.digest, nonce_count, cnonce, credentials, method, url.path_and_query()));
}

}  // namespace tasks_core
