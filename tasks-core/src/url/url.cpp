/*
 * Parses URL text into Url objects and rebuilds them after edits. Input first passes through
 * clean_input, then Parser::run walks it byte by byte through a State machine that fills a
 * UrlParts, whose path is a list of segments. UrlParts::to_url joins the segments back and calls
 * serialise to rebuild href_. A relative parse and every setter first split an existing Url into
 * parts with UrlParts::from; the setters then run the parser from a later state with override set,
 * and the result replaces *this. Host text goes to url_detail::parse_host, and each component byte
 * goes to url_detail::append_percent_encoded with the set that fits its component.
 */
#include "url/url.hpp"

#include <vector>

#include "text/text.hpp"
#include "url/url_host.hpp"

namespace tasks_core {

const std::string Url::empty_;

// A port equal to one of these is dropped from parsed URLs and supplied again by port_or_default;
// every other scheme, file included, gives none.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

namespace {

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The percent-encode sets, as predicates over one byte (every non-ASCII byte is in every set).
bool in_c0_set(unsigned char b) { return b < 0x20 || b > 0x7E; }
// Each set extends a smaller one: fragment and query build on the C0 set, path on query and
// userinfo on path, so a byte encoded in a path is also encoded in userinfo.
bool in_fragment_set(unsigned char b) {
  return in_c0_set(b) || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
}
bool in_query_set(unsigned char b) { return in_c0_set(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>'; }
bool in_special_query_set(unsigned char b) { return in_query_set(b) || b == '\''; }
bool in_path_set(unsigned char b) { return in_query_set(b) || b == '?' || b == '`' || b == '{' || b == '}'; }
bool in_userinfo_set(unsigned char b) {
  return in_path_set(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') ||
         b == '|';
}

// Accepts both "C:" and "C|"; only the colon form counts as normalized.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }
// The drive must end the text or be followed by a separator, so "C:x" does not count while "C:"
// and "C:/x" do.
bool starts_with_windows_drive_letter(std::string_view rest) {
  if (rest.size() < 2 || !is_windows_drive_letter(rest.substr(0, 2))) return false;
  if (rest.size() == 2) return true;
  char c = rest[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Encoded dots match case-insensitively too: "%2E", ".%2e" and "%2E%2E" all count.
bool is_single_dot(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

// Input clean-up before parsing: invalid UTF-8 repaired, leading and trailing C0 controls and spaces
// removed (not for the setters), and every tab and line break dropped.
std::string clean_input(std::string_view raw, bool trim_ends = true) {
  // Trimming compares raw bytes: everything up to 0x20 is a C0 control or a space, and no byte of
  // a multi-byte UTF-8 sequence falls in that range.
  std::string text = is_valid_utf8(raw) ? std::string(raw) : lossy_utf8(raw);
  std::size_t begin = 0, end = text.size();
  while (trim_ends && begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (trim_ends && end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    char c = text[i];
    // Tab, LF and CR are dropped anywhere, even inside components and even for the setters.
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

// The parts of a URL while it is being built; the path is a list of segments here.
struct UrlParts {
  std::string scheme;
  std::string username;
  std::string password;
  // None means no authority at all; an empty string is an empty host, which the file states set.
  std::optional<std::string> host;
  // Stays empty when the port equals the scheme's default.
  std::optional<std::uint16_t> port;
  // When set, opaque_path holds the whole path and the segment list is unused.
  bool opaque = false;
  std::string opaque_path;
  std::vector<std::string> path;
  // None differs from empty: an empty query still serialises its '?', and the fragment works the
  // same way with '#'.
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const { return is_special_scheme(scheme); }

  static UrlParts from(const Url& url) {
    UrlParts p;
    p.scheme = url.scheme_;
    p.username = url.username_;
    p.password = url.password_;
    p.host = url.host_;
    p.port = url.port_;
    p.opaque = url.opaque_path_;
    if (p.opaque) {
      p.opaque_path = url.path_;
    } else if (!url.path_.empty()) {
      // A segment path serialises as "/" + segment for each segment, and no segment holds "/".
      std::string_view rest = std::string_view(url.path_).substr(1);
      // "/a/b" splits into "a" and "b", "/" into one empty segment, and "//x" into "" and "x".
      while (true) {
        std::size_t slash = rest.find('/');
        p.path.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
      }
    }
    p.query = url.query_;
    p.fragment = url.fragment_;
    return p;
  }

  Url to_url() const {
    Url url;
    url.scheme_ = scheme;
    url.username_ = username;
    url.password_ = password;
    url.host_ = host;
    url.port_ = port;
    url.opaque_path_ = opaque;
    if (opaque) {
      url.path_ = opaque_path;
    } else {
      // Each segment gets a leading '/', so "a" followed by "" gives "/a/", and an empty list
      // gives an empty path.
      for (const auto& segment : path) {
        url.path_ += '/';
        url.path_ += segment;
      }
    }
    url.query_ = query;
    url.fragment_ = fragment;
    // href_ is rebuilt from the fields just copied, so the object and its text agree.
    url.serialise();
    return url;
  }

  // With neither query nor fragment after it, an opaque path must not end in spaces: the parser
  // trims them off the end of its input, so the serialisation would not read back to itself.
  void strip_trailing_spaces_of_opaque_path() {
    if (!opaque || query || fragment) return;
    while (!opaque_path.empty() && opaque_path.back() == ' ') opaque_path.pop_back();
  }

  void shorten_path() {
    // A file path made only of a drive such as "C:" is never popped, so ".." cannot climb above
    // the drive.
    if (scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
  }
};

namespace {

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Stands for the position just past the input; each run of the loop hands it to a state once
// before it ends.
constexpr int kEof = -1;

// The basic URL parser. `override_state` is set for the setters, which start in a given state.
class Parser {
 public:
  // url is written in place and must outlive the parser; base may be null. With override_state
  // set, '?' and '#' do not end the component being set.
  Parser(UrlParts& url, const UrlParts* base, bool override_state)
      : url_(url), base_(base), override_(override_state) {}

  // Runs the state machine over `input`; returns the failure description, or null on success.
  const char* run(std::string_view input, State state);

 private:
  UrlParts& url_;
  const UrlParts* base_;
  bool override_;
};

const char* Parser::run(std::string_view input, State state) {
  using url_detail::append_percent_encoded;
  std::string buffer;
  // These flags carry across the bytes of the authority; inside_brackets keeps colons in a
  // bracketed host from starting a port.
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  const auto n = static_cast<std::ptrdiff_t>(input.size());
  std::ptrdiff_t p = 0;
  // Peeks at the next byte without consuming it.
  auto remaining_starts_with = [&](char c) { return p + 1 < n && input[static_cast<std::size_t>(p + 1)] == c; };
  auto rest_from = [&](std::ptrdiff_t at) { return input.substr(static_cast<std::size_t>(at)); };

  // Each pass handles byte p (or kEof when p == n) and then advances; --p makes the next state see
  // the same byte again, and p = -1 restarts from the first byte.
  while (true) {
    const int c = p < n ? static_cast<unsigned char>(input[static_cast<std::size_t>(p)]) : kEof;
    const auto byte = static_cast<unsigned char>(c);
    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer += ascii_lower(static_cast<char>(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          // A first byte that is not a letter means there is no scheme, so NoScheme handles the
          // same byte.
          --p;
        }
        break;

      case State::Scheme:
        if (c != kEof && (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) {
          buffer += ascii_lower(static_cast<char>(c));
        } else if (c == ':') {
          url_.scheme = std::move(buffer);
          buffer.clear();
          // file has its own states; a special scheme equal to the base's may still be relative
          // ("http:foo" against an http base); other special schemes expect an authority; a
          // non-special scheme is hierarchical when '/' follows and otherwise has an opaque path
          // such as "mailto:x".
          if (url_.scheme == "file") {
            state = State::File;
          } else if (url_.special() && base_ && base_->scheme == url_.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (url_.special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining_starts_with('/')) {
            state = State::PathOrAuthority;
            // Consumes the first '/', so PathOrAuthority checks the second.
            ++p;
          } else {
            url_.opaque = true;
            url_.opaque_path.clear();
            state = State::OpaquePath;
          }
        } else {
          buffer.clear();
          state = State::NoScheme;
          // A byte not allowed in a scheme before any ':' means the text had no scheme: the buffer
          // is dropped and parsing restarts at byte 0 once the loop's increment turns -1 into 0.
          p = -1;
        }
        break;

      case State::NoScheme:
        if (!base_) return "relative URL without a base";
        // Against an opaque base only a fragment such as "#x" resolves; it copies the base,
        // keeping its query.
        if (base_->opaque && c != '#') return "relative URL with a cannot-be-a-base base";
        if (base_->opaque) {
          url_.scheme = base_->scheme;
          url_.opaque = true;
          url_.opaque_path = base_->opaque_path;
          url_.query = base_->query;
          url_.fragment = std::string();
          state = State::Fragment;
        } else {
          // With a file base, relative text runs through the file states instead.
          state = base_->scheme != "file" ? State::Relative : State::File;
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining_starts_with('/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        url_.scheme = base_->scheme;
        // Backslash acts as a slash only for special schemes.
        if (c == '/' || (url_.special() && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          // Other input inherits the base's authority, path and query: '?' replaces the query, '#'
          // keeps it, and any other byte drops the last segment first, so "c" against "/a/b" gives
          // "/a/c"; empty input gives the base without its fragment.
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url_.fragment = std::string();
            state = State::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            url_.shorten_path();
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (url_.special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          state = State::Path;
          --p;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        // Expects "//" without requiring it: "http:example.com" backs up one byte and still
        // reaches the authority.
        if (c == '/' && remaining_starts_with('/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        // Any number of slashes and backslashes are skipped before the authority.
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // A second '@' shows that the earlier one belonged to the userinfo, so it comes back
          // encoded: "a@b@host" gives the username "a%40b".
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char ch : buffer) {
            // The first ':' splits the username from the password and is dropped; later colons go
            // into the password.
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            const auto b = static_cast<unsigned char>(ch);
            append_percent_encoded(password_token_seen ? url_.password : url_.username, b, in_userinfo_set(b));
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return "empty host";
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::Host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return "empty host";
          std::string host;
          const char* error = nullptr;
          if (!url_detail::parse_host(buffer, !url_.special(), host, error)) return error;
          url_.host = std::move(host);
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.special() && c == '\\')) {
          // The terminator is handled again by PathStart.
          --p;
          // Only special schemes fail on an empty host here; a non-special scheme passes the empty
          // text to parse_host.
          if (url_.special() && buffer.empty()) return "empty host";
          std::string host;
          const char* error = nullptr;
          if (!url_detail::parse_host(buffer, !url_.special(), host, error)) return error;
          url_.host = std::move(host);
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case State::Port:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.special() && c == '\\')) {
          if (!buffer.empty()) {
            // The bound is checked after every digit, so value cannot overflow: "70000" fails at
            // its fifth digit.
            unsigned long value = 0;
            for (char d : buffer) {
              value = value * 10 + static_cast<unsigned long>(d - '0');
              if (value > 65535) return "invalid port number";
            }
            const auto port = static_cast<std::uint16_t>(value);
            if (default_port(url_.scheme) == port) {
              url_.port.reset();
            } else {
              url_.port = port;
            }
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          // Any other byte after the ':' is an error.
          return "invalid port number";
        }
        break;

      case State::File:
        url_.scheme = "file";
        // A file URL always has a host, which is empty unless a later state sets one.
        url_.host = std::string();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base_ && base_->scheme == "file") {
          url_.host = base_->host;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url_.fragment = std::string();
            state = State::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            if (!starts_with_windows_drive_letter(rest_from(p))) {
              url_.shorten_path();
            } else {
              url_.path.clear();
            }
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_windows_drive_letter(rest_from(p)) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0])) {
              url_.path.push_back(base_->path[0]);
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (!override_ && is_windows_drive_letter(buffer)) {
            state = State::Path;  // the buffer is kept and becomes the first path segment
          } else if (buffer.empty()) {
            url_.host = std::string();
            state = State::PathStart;
          } else {
            std::string host;
            const char* error = nullptr;
            if (!url_detail::parse_host(buffer, false, host, error)) return error;
            // "localhost" is stored as an empty host.
            if (host == "localhost") host.clear();
            url_.host = std::move(host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::PathStart:
        // For special schemes one leading slash or backslash is consumed here; any other byte goes
        // on to Path.
        if (url_.special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (!override_ && c == '?') {
          url_.query = std::string();
          state = State::Query;
        } else if (!override_ && c == '#') {
          url_.fragment = std::string();
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        } else if (override_ && !url_.host) {
          // A setter given an empty path on a URL without a host still gets one empty segment, so
          // the path serialises as "/".
          url_.path.emplace_back();
        }
        break;

      case State::Path: {
        const bool slash = c == '/' || (url_.special() && c == '\\');
        // With override, '?' and '#' stay in the path and are percent-encoded, since the path set
        // holds both.
        if (c == kEof || slash || (!override_ && (c == '?' || c == '#'))) {
          // At each segment end ".." pops the last segment and "." is dropped; at the very end
          // either one leaves an empty segment, so "/a/b/.." and "/a/." both give "/a/".
          if (is_double_dot(buffer)) {
            url_.shorten_path();
            if (!slash) url_.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url_.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            // The first segment of a file path has "C|" rewritten to "C:".
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
            url_.path.push_back(std::move(buffer));
          }
          buffer.clear();
          if (c == '?') {
            url_.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url_.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          // The buffer holds the segment already encoded, which is why the dot tests also accept
          // "%2e" forms.
          append_percent_encoded(buffer, byte, in_path_set(byte));
        }
        break;
      }

      case State::OpaquePath:
        if (c == '?') {
          url_.query = std::string();
          state = State::Query;
        } else if (c == '#') {
          url_.fragment = std::string();
          state = State::Fragment;
        } else if (c != kEof) {
          // Opaque paths encode only C0 controls and bytes above 0x7E, so spaces stay literal.
          append_percent_encoded(url_.opaque_path, byte, in_c0_set(byte));
        }
        break;

      case State::Query:
        if ((!override_ && c == '#') || c == kEof) {
          if (c == '#') {
            url_.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          // Special schemes also encode the apostrophe.
          const bool encode = url_.special() ? in_special_query_set(byte) : in_query_set(byte);
          // The query was set to an empty string before entering this state, so the dereference
          // has a value.
          append_percent_encoded(*url_.query, byte, encode);
        }
        break;

      case State::Fragment:
        if (c != kEof) append_percent_encoded(*url_.fragment, byte, in_fragment_set(byte));
        break;
    }
    // The kEof pass runs once at p == n, and then the loop stops.
    if (p >= n) break;
    ++p;
  }
  return nullptr;
}

Result<Url> parse_with(std::string_view input, const UrlParts* base) {
  // Cleaning happens once, so no state ever sees tabs, newlines or outer spaces.
  const std::string cleaned = clean_input(input);
  UrlParts parts;
  Parser parser(parts, base, false);
  if (const char* error = parser.run(cleaned, State::SchemeStart)) return CoreError::invalid(error);
  return parts.to_url();
}

}  // namespace

Result<Url> Url::parse(std::string_view input) { return parse_with(input, nullptr); }

Result<Url> Url::parse(std::string_view input, const Url& base) {
  // base_parts lives until parse_with returns, which covers the parser's pointer to it.
  const UrlParts base_parts = UrlParts::from(base);
  return parse_with(input, &base_parts);
}

std::optional<std::uint16_t> Url::port_or_default() const { return port_ ? port_ : default_port(scheme_); }

// The fragment is left out; an empty query still writes its '?'.
std::string Url::path_and_query() const {
  std::string out = path_;
  if (query_) {
    out += '?';
    out += *query_;
  }
  return out;
}

// Only these five schemes have a tuple origin; file and non-special schemes give "null".
std::string Url::origin() const {
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp") {
    std::string out = scheme_ + "://" + host();
    if (port_) out += ":" + std::to_string(*port_);
    return out;
  }
  return "null";
}

bool Url::same_origin(const Url& other) const {
  const std::string mine = origin();
  // "null" never matches, not even another "null".
  return mine != "null" && mine == other.origin();
}

void Url::clear_credentials() {
  username_.clear();
  password_.clear();
  // href_ must be rebuilt after any field change, or it would still show the old credentials.
  serialise();
}

void Url::set_query(std::optional<std::string_view> query) {
  UrlParts parts = UrlParts::from(*this);
  parts.query.reset();
  if (query) {
    // The new query starts empty, so "" gives a URL ending in '?', while nullopt removes the '?'
    // as well.
    parts.query = std::string();
    // Override keeps '#' inside the query, where it is encoded as %23; the result is not read, and
    // the Query state has no failure return.
    Parser(parts, nullptr, true).run(clean_input(*query, false), State::Query);
  }
  // Removing a query or fragment can leave an opaque path's trailing spaces at the end of the
  // text, so they are cut here.
  parts.strip_trailing_spaces_of_opaque_path();
  *this = parts.to_url();
}

void Url::set_fragment(std::optional<std::string_view> fragment) {
  UrlParts parts = UrlParts::from(*this);
  parts.fragment.reset();
  if (fragment) {
    parts.fragment = std::string();
    // Parsing starts in Fragment, so every byte, '#' included, is taken as fragment text.
    Parser(parts, nullptr, true).run(clean_input(*fragment, false), State::Fragment);
  }
  parts.strip_trailing_spaces_of_opaque_path();
  *this = parts.to_url();
}

void Url::set_path(std::string_view path) {
  // An opaque path cannot be set, and the URL stays unchanged.
  if (opaque_path_) return;
  UrlParts parts = UrlParts::from(*this);
  // The old segments are dropped before parsing, so the new path is not resolved against them,
  // though its own dots still resolve: "a/../b" gives "/b".
  parts.path.clear();
  Parser(parts, nullptr, true).run(clean_input(path, false), State::PathStart);
  *this = parts.to_url();
}

void Url::serialise() {
  href_ = scheme_;
  href_ += ':';
  if (host_) {
    href_ += "//";
    if (has_credentials()) {
      href_ += username_;
      // An empty password leaves out the ':'.
      if (!password_.empty()) {
        href_ += ':';
        href_ += password_;
      }
      href_ += '@';
    }
    href_ += *host_;
    if (port_) {
      href_ += ':';
      href_ += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') {
    // A path whose first segment is empty would read back as a host: "/." keeps it a path.
    href_ += "/.";
  }
  // With no host and the segments "" and "x", the path "//x" follows the "/." added above:
  // "scheme:/.//x".
  href_ += path_;
  if (query_) {
    href_ += '?';
    href_ += *query_;
  }
  if (fragment_) {
    href_ += '#';
    href_ += *fragment_;
  }
}

}  // namespace tasks_core
