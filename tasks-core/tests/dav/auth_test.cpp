/*
 * Pins down the Digest and Basic authentication helpers with table-driven cases. parse_challenges
 * splits WWW-Authenticate values into schemes with ordered parameters. choose_auth picks one
 * AuthState from every value a 401 carried, and sort_challenges orders Digest offers.
 * digest_authorization and digest_hash are checked against fixed response hashes and against
 * escaping. authorization_value is the stateful entry: it draws a client nonce from the random
 * source and advances the caller's nonce count, and ScopedRandom swaps that source for one test's
 * scope so cnonces are predictable.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/clock.hpp"
#include "dav/auth.hpp"
#include "text/base64.hpp"

using namespace tasks_core;

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Builds a DigestChallenge field by field, so each case states realm, nonce, algorithm, qop and
// opaque in one call; fields not passed keep their default.
DigestChallenge digest(std::string realm, std::string nonce, std::string algorithm, std::optional<std::string> qop,
                       std::optional<std::string> opaque = std::nullopt) {
  DigestChallenge d;
  d.realm = std::move(realm);
  d.nonce = std::move(nonce);
  d.algorithm = std::move(algorithm);
  d.qop = std::move(qop);
  d.opaque = std::move(opaque);
  return d;
}

// Dereferences the parse result without checking, so it only takes literal URLs the tests know to
// parse.
Url url(const char* text) { return *Url::parse(text); }

}  // namespace

// Each case lists the expected challenges in order, each a scheme with its parameters as given and
// quotes removed. A comma separates parameters but a new scheme token starts a new challenge, and
// input of only blanks and commas yields no challenge at all.
TEST(AuthTest, ParseChallengesTokenizer) {
  struct Case {
    const char* value;
    std::vector<Challenge> expected;
  };
  const Case cases[] = {
      {"Digest realm=\"BaikalDAV\",qop=\"auth\",nonce=\"abc\",opaque=\"o\"",
       {{"Digest", Params{{"realm", "BaikalDAV"}, {"qop", "auth"}, {"nonce", "abc"}, {"opaque", "o"}}}}},
      {"Basic realm=\"x\", Digest nonce=n", {{"Basic", Params{{"realm", "x"}}}, {"Digest", Params{{"nonce", "n"}}}}},
      // A quoted value: an escaped quote is kept without its backslash.
      {"Digest realm=\"a\\\"b\"", {{"Digest", Params{{"realm", "a\"b"}}}}},
      // A trailing lone backslash stays; a missing closing quote runs to the end.
      {"Digest realm=\"ab\\", {{"Digest", Params{{"realm", "ab\\"}}}}},
      {"Digest realm=\"open, nonce=x", {{"Digest", Params{{"realm", "open, nonce=x"}}}}},
      // An unquoted value runs to the next comma, spaces and "=" included, then is trimmed.
      {"Digest realm=my realm , nonce=x=y", {{"Digest", Params{{"realm", "my realm"}, {"nonce", "x=y"}}}}},
      // Parameters before any scheme are dropped; a token followed by spaces and "=" is a name.
      {"realm=\"r\", Basic", {{"Basic", {}}}},
      {"Basic   = 1, Digest", {{"Digest", {}}}},
      {"Basic realm =  \"  padded \"", {{"Basic", Params{{"realm", "padded"}}}}},
      {"Negotiate, NTLM", {{"Negotiate", {}}, {"NTLM", {}}}},
      // Tabs and other Unicode white space separate tokens.
      {"Digest\tnonce=n,\xC2\xA0"
       "Basic",
       {{"Digest", Params{{"nonce", "n"}}}, {"Basic", {}}}},
      {"Digest nonce=", {{"Digest", Params{{"nonce", ""}}}}},
      {"  , ,", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_challenges(c.value), c.expected) << c.value;
}

// The rows show that a usable Digest beats Basic wherever it appears and that a SHA-256 Digest
// beats an MD5 one. Between equals the first offer wins. A Digest without a nonce or with an
// unsupported algorithm is skipped. Scheme and algorithm names match case-insensitively, with
// algorithms stored upper-cased, and a missing realm becomes empty.
TEST(AuthTest, ChooseAuth) {
  struct Case {
    std::vector<std::string> values;
    std::optional<AuthState> expected;
  };
  // The state expected whenever the MD5 Digest of realm a and nonce 1, without qop, is the one
  // chosen.
  const DigestChallenge md5a = digest("a", "1", "MD5", std::nullopt);
  const Case cases[] = {
      {{"digest realm=\"r\", qop=\"auth,auth-int\", algorithm=sha-256, nonce=\"n\""},
       AuthState::digest_of(digest("r", "n", "SHA-256", "auth"))},
      {{"Basic realm=\"x\""}, AuthState::basic()},
      {{"Basic realm=\"x\"", "Digest realm=\"a\", nonce=\"1\""}, AuthState::digest_of(md5a)},
      {{"Digest realm=\"a\", nonce=\"1\", Basic realm=\"x\""}, AuthState::digest_of(md5a)},
      {{"Digest realm=\"a\""}, std::nullopt},
      {{"Digest realm=\"a\", nonce=\"1\", algorithm=SHA-512-256"}, std::nullopt},
      {{"Digest realm=\"a\", nonce=\"1\", algorithm=SHA-512-256", "Basic"}, AuthState::basic()},
      {{"Digest realm=\"a\", nonce=\"1\"", "Digest realm=\"b\", nonce=\"2\", algorithm=SHA-256"},
       AuthState::digest_of(digest("b", "2", "SHA-256", std::nullopt))},
      {{"Digest realm=\"a\", nonce=\"1\"", "Digest realm=\"b\", nonce=\"2\""}, AuthState::digest_of(md5a)},
      {{"Digest nonce=\"1\", algorithm=SHA-256-sess", "Digest nonce=\"2\", algorithm=SHA-256"},
       AuthState::digest_of(digest("", "1", "SHA-256-SESS", std::nullopt))},
      {{"Digest nonce=\"1\", algorithm=md5-sess"}, AuthState::digest_of(digest("", "1", "MD5-SESS", std::nullopt))},
      {{"Negotiate", "NTLM"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = choose_auth(c.values);
    EXPECT_EQ(got, c.expected) << (c.values.empty() ? "" : c.values.front());
  }
  // qop offering only auth-int means no qop; stale, opaque and the first parameter of a name.
  auto d = choose_auth({"DIGEST Nonce=\"n\", qop=\"auth-int\", STALE=TRUE, opaque=\"o\", nonce=\"later\""});
  // ASSERT stops the test here, so the expectations below never read the digest of a state that is
  // not Digest.
  ASSERT_TRUE(d && d->kind == AuthState::Kind::Digest);
  EXPECT_EQ(d->digest.qop, std::nullopt);
  // The parameter name and the value TRUE both match case-insensitively, while the next check
  // shows that stale=yes does not set the flag.
  EXPECT_TRUE(d->digest.stale);
  EXPECT_EQ(d->digest.opaque, "o");
  // Of the two nonce parameters, the capitalised Nonce that comes first is taken, so names match
  // case-insensitively and the first occurrence wins.
  EXPECT_EQ(d->digest.nonce, "n");
  EXPECT_FALSE(choose_auth({"Digest nonce=n, stale=yes"})->digest.stale);
}

// The sort groups by hash, SHA-256 variants ahead of MD5 ones, and keeps input order within a
// group. Realms 1 to 4 therefore come out 2, 4, 1, 3, because SHA-256-SESS was listed before
// SHA-256 and MD5 before MD5-SESS.
TEST(AuthTest, SortChallengesIsStable) {
  std::vector<DigestChallenge> list = {digest("1", "n", "MD5", {}), digest("2", "n", "SHA-256-SESS", {}),
                                       digest("3", "n", "MD5-SESS", {}), digest("4", "n", "SHA-256", {})};
  sort_challenges(list);
  std::string order;
  for (const auto& c : list) order += c.realm;
  EXPECT_EQ(order, "2413");
}

// Published known answers: RFC 2617 section 3.5 and RFC 7616 section 3.9.1.
TEST(AuthTest, DigestKnownAnswers) {
  // These credentials differ from mufasa's below only in the case of one letter of the password,
  // and each set matches the answers of its own block.
  const Credentials mufasa2617{"Mufasa", "Circle Of Life"};
  const auto rfc2617 = digest("testrealm@host.com", "dcd98b7102dd2f0e8b11d0f600bfb0c093", "MD5", "auth",
                              "5ccc069c403ebaf9f0171e9517f40e41");
  // The count 1 is written as eight hex digits, 00000001, and the cnonce is taken from the caller;
  // the whole expected string fixes the header's exact field order.
  EXPECT_EQ(digest_authorization(rfc2617, 1, "0a4f113b", mufasa2617, "GET", "/dir/index.html"),
            "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
            "uri=\"/dir/index.html\", algorithm=MD5, response=\"6629fae49393a05397450978507c4ef1\", qop=auth, "
            "nc=00000001, cnonce=\"0a4f113b\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");

  const Credentials mufasa{"Mufasa", "Circle of Life"};
  const std::string nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
  const std::string cnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
  struct Case {
    const char* algorithm;
    bool qop;
    const char* response;
  };
  // MD5 and SHA-256 with qop are RFC 7616's; the others were computed independently with Python's hashlib.
  const Case cases[] = {
      {"MD5", true, "8ca523f5e9506fed4657c9700eebdbec"},
      {"SHA-256", true, "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
      {"MD5-SESS", true, "e783283f46242139c486a698fec7211d"},
      {"SHA-256-SESS", true, "2fd51b3a77ad75bad6afad6003e818d767133c46d9e2749e7f5232ae1ea3efd7"},
      {"MD5", false, "7b2cc3b30e75b4777ea31027084363fd"},
      {"SHA-256", false, "a1306b0595a6c7fe96c448631fb5cfbd5107bd1fe1da729d978dd7446b812363"},
      {"MD5-SESS", false, "37a7f42db2090a3fcac4e26e747d4fc8"},
  };
  // Only response and algorithm are matched as substrings here, so field order is checked only by
  // the single full comparison above.
  for (const auto& c : cases) {
    const auto challenge =
        digest("http-auth@example.org", nonce, c.algorithm, c.qop ? std::optional<std::string>("auth") : std::nullopt);
    const std::string value = digest_authorization(challenge, 1, cnonce, mufasa, "GET", "/dir/index.html");
    EXPECT_NE(value.find("response=\"" + std::string(c.response) + "\""), std::string::npos) << c.algorithm << value;
    // The trailing comma shows the algorithm goes out as given, upper-case -SESS included, and is
    // never the last field.
    EXPECT_NE(value.find(std::string("algorithm=") + c.algorithm + ","), std::string::npos) << value;
    // Without qop the header carries no qop, nc or cnonce.
    EXPECT_EQ(value.find("qop=") != std::string::npos, c.qop) << value;
    EXPECT_EQ(value.find("nc=") != std::string::npos, c.qop) << value;
    EXPECT_EQ(value.find("cnonce=") != std::string::npos, c.qop) << value;
  }
}

// Quotes and backslashes in username, realm, nonce, uri and opaque are each backslash-escaped
// inside the header's quoted strings. The user name u\\\" in C++ is u, a backslash and a quote,
// and goes out with both escaped.
TEST(AuthTest, DigestHeaderEscapesQuotedValues) {
  const auto challenge = digest("a\"b\\c", "n\"", "MD5", std::nullopt, "o\"");
  const std::string value = digest_authorization(challenge, 1, "c", {"u\\\"", "p"}, "GET", "/x\"");
  EXPECT_EQ(value.substr(0, value.find(", response=")),
            "Digest username=\"u\\\\\\\"\", realm=\"a\\\"b\\\\c\", nonce=\"n\\\"\", uri=\"/x\\\"\", algorithm=MD5");
  EXPECT_NE(value.find(", opaque=\"o\\\"\""), std::string::npos);
  // The hash is over the unescaped values.
  const std::string ha1 = digest_hash("MD5", "u\\\":a\"b\\c:p");
  const std::string ha2 = digest_hash("MD5", "GET:/x\"");
  // Without qop the response is the hash of HA1, nonce and HA2 joined by colons, with no nc or
  // cnonce in between.
  EXPECT_NE(value.find(digest_hash("MD5", ha1 + ":n\":" + ha2)), std::string::npos);
}

// The fake source hands out the bytes 0, 1, 2 and so on. Each 12-byte cnonce is therefore the next
// run of counting bytes in lower-case hex, and next tells how many bytes were drawn in all.
TEST(AuthTest, AuthorizationValueCountsNoncesAndDrawsClientNonces) {
  std::uint8_t next = 0;
  ScopedRandom random([&](std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = next++;
    return true;
  });
  const Credentials creds{"u", "p"};
  const AuthState state = AuthState::digest_of(digest("r", "n", "MD5", "auth"));
  std::uint32_t nc = 0;
  const Url target = url("https://h/p?a=1#frag");

  // authorization_value bumps nc before formatting it, so a count starting at 0 sends 00000001.
  // The URI is taken from the path and query, without the fragment.
  auto first = authorization_value(state, nc, creds, "PROPFIND", target);
  ASSERT_TRUE(first.ok() && first->has_value());
  EXPECT_EQ(nc, 1u);
  EXPECT_NE((*first)->find("uri=\"/p?a=1\""), std::string::npos) << **first;
  EXPECT_NE((*first)->find("nc=00000001, cnonce=\"000102030405060708090a0b\""), std::string::npos) << **first;

  auto second = authorization_value(state, nc, creds, "PROPFIND", target);
  ASSERT_TRUE(second.ok() && second->has_value());
  EXPECT_EQ(nc, 2u);
  EXPECT_NE((*second)->find("nc=00000002, cnonce=\"0c0d0e0f1011121314151617\""), std::string::npos) << **second;
  // Rebuilding the header with digest_authorization from the same count and cnonce gives the
  // identical string, so authorization_value adds only the counting, the cnonce draw and the URI.
  EXPECT_EQ(**second, digest_authorization(state.digest, 2, "0c0d0e0f1011121314151617", creds, "PROPFIND", "/p?a=1"));

  // A URL without a query gives the path alone; a new cnonce is drawn even without qop.
  nc = 0x0000fffe;
  const AuthState no_qop = AuthState::digest_of(digest("r", "n", "SHA-256", std::nullopt));
  auto third = authorization_value(no_qop, nc, creds, "GET", url("http://h/dav.php/x%20y/"));
  ASSERT_TRUE(third.ok() && third->has_value());
  // From 0xfffe the count goes to 0xffff: a plain increment by one.
  EXPECT_EQ(nc, 0x0000ffffu);
  EXPECT_NE((*third)->find("uri=\"/dav.php/x%20y/\""), std::string::npos);
  // Three Digest headers drew 12 bytes each, 36 in all, so the call without qop used up a cnonce
  // too.
  EXPECT_EQ(next, 36);

  // Basic and unchallenged states leave the count alone.
  auto basic = authorization_value(AuthState::basic(), nc, {"Aladdin", "open sesame"}, "GET", target);
  ASSERT_TRUE(basic.ok());
  EXPECT_EQ(**basic, "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  auto none = authorization_value(AuthState::unchallenged(), nc, creds, "GET", target);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, std::nullopt);
  EXPECT_EQ(nc, 0x0000ffffu);
}

// When the random source reports failure, no Digest header is produced and the call returns an
// Internal error instead.
TEST(AuthTest, MissingRandomSourceFailsTheHeader) {
  ScopedRandom random([](std::uint8_t*, std::size_t) { return false; });
  std::uint32_t nc = 0;
  auto value = authorization_value(AuthState::digest_of(digest("r", "n", "MD5", "auth")), nc, {"u", "p"}, "GET",
                                   url("http://h/"));
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.error().kind, CoreError::Kind::Internal);
}

// The growing prefixes of foobar cover all three padding cases, ending in two, one or no '=', and
// the three high bytes check the encoding of bytes above 0x7F.
TEST(AuthTest, BasicAndBase64) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {"\xFF\xFE\xFD", "//79"}};
  for (const auto& c : cases) EXPECT_EQ(base64_encode(c.in), c.out);
  EXPECT_EQ(basic_authorization({"Aladdin", "open sesame"}), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  // The password is used untrimmed and as UTF-8.
  EXPECT_EQ(basic_authorization({"\xC3\xA4", " p "}), "Basic " + base64_encode("\xC3\xA4: p "));
  const std::uint8_t bytes[] = {0x00, 0xAB, 0xFF};
  EXPECT_EQ(hex_lower(bytes, 3), "00abff");
  // digest_hash returns lower-case hex and accepts a -SESS algorithm name directly.
  EXPECT_EQ(digest_hash("MD5", ""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(digest_hash("SHA-256-SESS", "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
