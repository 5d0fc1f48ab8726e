// URLs read, resolved and written by the WHATWG URL Standard's rules (hosts through IDNA/UTS 46).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tasks_core {

// A parsed URL. Every part is kept in its serialised (percent-encoded) form; `href()` is the whole
// serialisation. Values are immutable except through the setters below, which keep the parts valid.
class Url {
 public:
  // Parses an absolute URL. On failure the error is CoreError::Invalid whose text is the parser's
  // description of the fault (for example "relative URL without a base" or "invalid port number").
  static Result<Url> parse(std::string_view input);
  // Parses `input` as a reference resolved against `base` (a relative reference is joined to the
  // base; an absolute one replaces it).
  static Result<Url> parse(std::string_view input, const Url& base);
  Result<Url> resolve(std::string_view reference) const { return parse(reference, *this); }

  const std::string& href() const { return href_; }

  // Lower-case scheme without the colon, such as "https".
  const std::string& scheme() const { return scheme_; }

  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  // True when the URL carries a user name or a password.
  bool has_credentials() const { return !username_.empty() || !password_.empty(); }

  // The serialised host: a lower-case ASCII domain, a dotted IPv4 address, an IPv6 address in
  // brackets, or an opaque host of a non-special URL. Empty when there is none.
  const std::string& host() const { return host_ ? *host_ : empty_; }
  bool has_host() const { return host_.has_value(); }
  // The port written in the URL; none when absent or equal to the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  // The port written in the URL, else the scheme's default port (none for schemes without one).
  std::optional<std::uint16_t> port_or_default() const;

  // True for URLs such as "mailto:x" whose path is one opaque text rather than segments.
  bool has_opaque_path() const { return opaque_path_; }
  // The serialised path: "/a/b" for a segment path, the text itself for an opaque one.
  const std::string& path() const { return path_; }
  // The query without its "?", and the fragment without its "#"; none when absent.
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  // The path followed by "?" and the query when there is one; never the fragment.
  std::string path_and_query() const;

  // The serialised origin ("https://example.com:8443"), or "null" for an opaque origin.
  std::string origin() const;
  // Same scheme, host and port; URLs with an opaque origin are never the same origin.
  bool same_origin(const Url& other) const;

  // Drops the user name and password.
  void clear_credentials();
  // Replaces the query (none removes it); the text is percent-encoded as the query state does.
  void set_query(std::optional<std::string_view> query);
  // Replaces the fragment (none removes it); percent-encoded as the fragment state does.
  void set_fragment(std::optional<std::string_view> fragment);
  // Replaces the path as the URL Standard's pathname setter does; ignored for an opaque path.
  void set_path(std::string_view path);

  bool operator==(const Url& other) const { return href_ == other.href_; }

 private:
  friend struct UrlParts;
  void serialise();

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::string href_;
  static const std::string empty_;
};

// The default port of a special scheme (80, 443, 21), none for others.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The domain-to-ASCII step for a host name (UTS 46, non-transitional, no STD3 rules); none when the
// name is not a valid international domain name.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace tasks_core
