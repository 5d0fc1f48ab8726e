// The ASCII form of the JSON texts handed to the page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/page_json.hpp"

namespace quorvel {
namespace {

TEST(AsciiJson, AsciiTextIsLeftAsItIs) {
  EXPECT_EQ(ascii_json(R"({"summary":"Pay rent","n":[1,2]})"), std::nullopt);
  EXPECT_EQ(ascii_json(""), std::nullopt);
}

TEST(AsciiJson, EachCharacterOutsideAsciiBecomesItsEscapeAndMeansTheSame) {
  struct Case {
    std::string json;
    std::string ascii;
  };
  const Case cases[] = {
      {"\"caf\xC3\xA9\"", R"("caf\u00e9")"},                                  // two bytes
      {"{\"\xE2\x82\xAC\":\"x\xE2\x80\xA8y\"}", R"({"\u20ac":"x\u2028y"})"},  // three bytes, in a key too
      {"[\"\xF0\x9F\x98\x80!\"]", R"(["\ud83d\ude00!"])"},                    // four bytes: a surrogate pair
      {"\"a\\n\xC3\xBC\\\"\"", R"("a\n\u00fc\"")"},                           // beside escapes already there
  };
  for (const Case& c : cases) {
    const auto ascii = ascii_json(c.json);
    ASSERT_TRUE(ascii.has_value()) << c.json;
    EXPECT_EQ(*ascii, c.ascii);
    EXPECT_EQ(nlohmann::json::parse(*ascii), nlohmann::json::parse(c.json)) << c.json;
  }
}

TEST(AsciiJson, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  EXPECT_EQ(ascii_json("\"a\xFF"
                       "b\xC3\""),
            R"("a\ufffdb\ufffd")");
}

}  // namespace
}  // namespace quorvel
