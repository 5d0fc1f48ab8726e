// Fuzzes the URL parser. An input with a line feed is a base URL and a reference to resolve against
// it; otherwise the input is parsed alone and also resolved against a fixed CalDAV base.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "url/url.hpp"

using namespace tasks_core;

namespace {

// Each URL must serialise to text that parses back to the same text, and must still do so after
// credentials, query and fragment are stripped.
void check_url(const Url& url) {
  Result<Url> again = Url::parse(url.href());
  FUZZ_CHECK(again.ok(), "a serialised URL reads again");
  // Reached only after a successful parse, since a failed check aborts the run.
  FUZZ_CHECK(again->href() == url.href(), "a serialised URL reads to itself");
  (void)url.path_and_query();
  (void)url.port_or_default();
  const std::string origin = url.origin();
  // An opaque origin serialises as "null" and is not same-origin even with itself; a tuple origin
  // always is.
  FUZZ_CHECK(url.same_origin(url) == (origin != "null"), "a URL with a tuple origin is its own origin");

  // The edits work on a copy, so the caller's URL stays as it was.
  Url edited = url;
  edited.clear_credentials();
  FUZZ_CHECK(!edited.has_credentials(), "credentials are cleared");
  edited.set_query(std::nullopt);
  edited.set_fragment(std::nullopt);
  FUZZ_CHECK(!edited.query() && !edited.fragment(), "query and fragment are removed");
  Result<Url> edited_again = Url::parse(edited.href());
  FUZZ_CHECK(edited_again.ok() && edited_again->href() == edited.href(), "an edited URL reads to itself");
}

void edit_with(const Url& url, std::string_view text) {
  Url edited = url;
  // The same raw text goes into path, query and fragment, so each setter must encode whatever it
  // is given.
  edited.set_path(text);
  edited.set_query(text);
  edited.set_fragment(text);
  Result<Url> again = Url::parse(edited.href());
  FUZZ_CHECK(again.ok() && again->href() == edited.href(), "a URL edited with any text reads to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Static, so the base is parsed once per process rather than once per input.
  static const Url caldav_base = *Url::parse("https://dav.example.com/dav.php/calendars/user/tasks/");

  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) {
    Result<Url> url = Url::parse(text);
    if (url) {
      check_url(*url);
    } else {
      FUZZ_CHECK(url.error().kind == CoreError::Kind::Invalid, "parse errors are Invalid");
    }
    // Text that fails to parse alone may still resolve as a relative reference against the base.
    Result<Url> resolved = caldav_base.resolve(text);
    if (resolved) {
      check_url(*resolved);
      edit_with(*resolved, text);
    }
    (void)domain_to_ascii(text);
    return 0;
  }

  // Only the first line feed splits the input; any later ones stay in the reference.
  Result<Url> base = Url::parse(text.substr(0, lf));
  if (!base) return 0;
  check_url(*base);
  Result<Url> resolved = base->resolve(text.substr(lf + 1));
  if (resolved) {
    check_url(*resolved);
    edit_with(*resolved, text.substr(lf + 1));
  }
  return 0;
}
