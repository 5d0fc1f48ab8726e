// HTTP authentication for the CalDAV client: reading WWW-Authenticate challenges, choosing Digest or
// Basic, and forming Authorization values (Digest MD5/SHA-256 with -sess and qop=auth, Basic).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "url/url.hpp"

namespace tasks_core {

// The account's sign-in values: user name and password, used as given.
struct Credentials {
  std::string username;
  std::string password;
};

// One challenge of a WWW-Authenticate value: the scheme as written and its (name, value) parameters
// in order, values unquoted and trimmed.
struct Challenge {
  std::string scheme;
  std::vector<std::pair<std::string, std::string>> params;

  bool operator==(const Challenge&) const = default;
};

// The Digest challenge a client answers.
struct DigestChallenge {
  std::string realm;  // empty when the challenge had none
  std::string nonce;
  std::string algorithm;  // "MD5", "SHA-256", "MD5-SESS" or "SHA-256-SESS"
  std::optional<std::string> opaque;
  std::optional<std::string> qop;  // "auth" when present
  bool stale = false;

  bool operator==(const DigestChallenge&) const = default;
};

// What a client knows of the server's authentication scheme.
struct AuthState {
  enum class Kind : std::uint8_t { Unchallenged, Basic, Digest };

  Kind kind = Kind::Unchallenged;
  DigestChallenge digest;  // meaningful for Kind::Digest only

  static AuthState unchallenged() { return {}; }
  static AuthState basic() { return {Kind::Basic, {}}; }
  static AuthState digest_of(DigestChallenge challenge) { return {Kind::Digest, std::move(challenge)}; }

  bool operator==(const AuthState&) const = default;
};

// The challenges of one WWW-Authenticate value, in order of appearance.
std::vector<Challenge> parse_challenges(std::string_view value);

// From all usable WWW-Authenticate values of one 401 answer, in answer order: Digest with the
// preferred challenge, else Basic when offered, else none.
std::optional<AuthState> choose_auth(const std::vector<std::string>& values);

// Stable ordering: challenges whose algorithm starts with "SHA-256" first.
void sort_challenges(std::vector<DigestChallenge>& challenges);

// The Authorization value for one request, or none for an unchallenged state. For Digest it raises
// `nonce_count` by one first and draws a fresh 12-byte client nonce from random_bytes(); it fails
// (CoreError::Internal) only when no random bytes can be had.
Result<std::optional<std::string>> authorization_value(const AuthState& state, std::uint32_t& nonce_count,
                                                       const Credentials& credentials, std::string_view method,
                                                       const Url& url);

// The Digest answer for a given nonce count and client nonce; `uri` is the request target
// (path and query). authorization_value() uses it; tests use it with published vectors.
std::string digest_authorization(const DigestChallenge& challenge, std::uint32_t nc, std::string_view cnonce,
                                 const Credentials& credentials, std::string_view method, std::string_view uri);

// "Basic " and the Base64 of "user:password".
std::string basic_authorization(const Credentials& credentials);

// H of the Digest computations as lower-case hex: SHA-256 when the algorithm starts with "SHA-256",
// MD5 otherwise.
std::string digest_hash(std::string_view algorithm, std::string_view data);

// Two lower-case hex digits per byte.
std::string hex_lower(const std::uint8_t* bytes, std::size_t count);

}  // namespace tasks_core
