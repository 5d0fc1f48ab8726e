// Release versions, the manifest and the version a trusted comment names.
#include "update/release_manifest.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Only three dot-separated decimal parts are read, with no leading zeros, signs or suffixes. A
// ten-digit part is refused.
TEST(ReleaseVersionTest, ReadsOnlyThreeDecimalNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.0.0", "1.0.0"},   {"10.20.300", "10.20.300"}, {"0.0.1", "0.0.1"},  {"1.0", nullptr},
      {"1.0.0.0", nullptr}, {"1.0.x", nullptr},         {"01.0.0", nullptr}, {"1..0", nullptr},
      {"-1.0.0", nullptr},  {"1.0.0-rc1", nullptr},     {"", nullptr},       {"1234567890.0.0", nullptr}};
  // A null expectation means the text must be refused.
  for (const auto& [text, expected] : cases) {
    const auto version = read_release_version(text);
    if (expected) {
      ASSERT_TRUE(version) << text;
      EXPECT_EQ(version->text(), expected);
    } else {
      EXPECT_FALSE(version) << text;
    }
  }
  // Parts compare as numbers: 9 < 10 in the second part, so 1.9.9 sorts before 1.10.0 even though
  // it is larger as text.
  EXPECT_LT(*read_release_version("1.9.9"), *read_release_version("1.10.0"));
  EXPECT_LT(*read_release_version("1.0.0"), *read_release_version("2.0.0"));
}

TEST(ReleaseManifestTest, ReadsThisPlatformsPackage) {
  const auto manifest = read_release_manifest(
      R"({"version":"1.2.0","notes":"n","pub_date":"d","platforms":{"linux-x86_64":{"url":"https://h/p.deb","signature":"s","size":4096}}})",
      "linux-x86_64");
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ(manifest->version.text(), "1.2.0");
  EXPECT_EQ(manifest->url, "https://h/p.deb");
  EXPECT_EQ(manifest->signature, "s");
  EXPECT_EQ(manifest->notes, "n");
  EXPECT_EQ(manifest->size, 4096u);

  // The size is optional: a manifest without one still reads, and its download has the general cap.
  const auto unsized = read_release_manifest(
      R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/p.deb","signature":"s"}}})", "linux-x86_64");
  ASSERT_TRUE(unsized.ok());
  // Without a size the optional stays empty.
  EXPECT_FALSE(unsized->size);
}

// Each text fails for its own reason: not JSON, not an object, no version, a two-part version, no
// entry for this platform, no signature, a size that is negative, fractional or a string, and a
// plain http url.
TEST(ReleaseManifestTest, RefusesWhatDoesNotRead) {
  const char* cases[] = {
      "garbage",
      "[]",
      R"({"platforms":{"linux-x86_64":{"url":"https://h/p","signature":"s","size":7}}})",
      R"({"version":"1.2","platforms":{"linux-x86_64":{"url":"https://h/p","signature":"s","size":7}}})",
      R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://h/p","signature":"s","size":7}}})",
      R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/p","size":7}}})",
      R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/p","signature":"s","size":-7}}})",
      R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/p","signature":"s","size":7.5}}})",
      R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/p","signature":"s","size":"7"}}})",
      R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"http://h/p","signature":"s","size":7}}})",
  };
  for (const char* text : cases) {
    const auto manifest = read_release_manifest(text, "linux-x86_64");
    ASSERT_FALSE(manifest.ok()) << text;
    // rfind at position 0 only tests the prefix, so every refusal must begin with the same words.
    EXPECT_EQ(manifest.error().text.rfind("the release manifest does not read: ", 0), 0u) << manifest.error().text;
  }
}

// A version is read only from a whole "version:" word that appears once and holds three parts.
// "myversion:" does not count, and two version words are refused.
TEST(TrustedCommentTest, NamesOneVersion) {
  EXPECT_EQ(trusted_comment_version("timestamp:1 version:1.2.0 file:q.deb")->text(), "1.2.0");
  EXPECT_EQ(trusted_comment_version("version:2.0.1")->text(), "2.0.1");
  EXPECT_FALSE(trusted_comment_version("timestamp:1 file:q.deb"));
  EXPECT_FALSE(trusted_comment_version("version:1.2"));
  EXPECT_FALSE(trusted_comment_version("version:1.2.0 version:9.0.0"));
  EXPECT_FALSE(trusted_comment_version("myversion:1.2.0"));
}

}  // namespace
}  // namespace quorvel
