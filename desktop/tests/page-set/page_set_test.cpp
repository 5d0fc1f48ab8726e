// The page set linked into a build: every file of its folder is there, and the generated hash is the SHA-256 of index.html's inline script, worked out here on its own.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "inline_script_hash.hpp"
#include "pages/asset_table.hpp"
#include "temp_folder.hpp"

namespace quorvel {
namespace {

TEST(PageSet, TheHashInTheGeneratedHeaderIsThatOfTheInlineScriptOfIndexHtml) {
  const std::string page = tasks_core::read_file_text(std::filesystem::path(QUORVEL_PAGES_DIR) / "index.html");
  // Only the exact tag "<script>" is searched for, so a script tag carrying attributes is not
  // found.
  const std::size_t open = page.find("<script>");
  ASSERT_NE(open, std::string::npos) << "index.html has no inline script";
  const std::size_t start = open + std::string("<script>").size();
  // The hashed text is everything strictly between the tags; with no "</script>" find answers npos
  // and substr takes the rest of the page.
  const std::string script = page.substr(start, page.find("</script>", start) - start);
  // kInlineScriptHash holds one hash, so a second inline script fails the test.
  EXPECT_EQ(page.find("<script>", start), std::string::npos) << "a second inline script";

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest with SHA-256 writes 32 bytes and sets length; a zero return stops the test before
  // the encoding.
  ASSERT_TRUE(EVP_Digest(script.data(), script.size(), digest, &length, EVP_sha256(), nullptr));
  // EVP_EncodeBlock writes 4 characters for each 3 input bytes plus a NUL: the 32 digest bytes
  // give 44 characters, far under this buffer.
  unsigned char base64[4 * EVP_MAX_MD_SIZE];
  const int written = EVP_EncodeBlock(base64, digest, static_cast<int>(length));
  // The "sha256-" prefix followed by base64 is the form of a Content-Security-Policy hash source.
  const std::string expected = "sha256-" + std::string(reinterpret_cast<char*>(base64), written);
  EXPECT_EQ(kInlineScriptHash, expected);
  // The generated constant and the copy carried by the asset table must both match the computed
  // value.
  EXPECT_EQ(embedded_asset_table().inline_script_hash, expected);
}

TEST(PageSet, EveryFileIsEmbeddedAndDecodesToItsBytes) {
  const std::filesystem::path root = QUORVEL_PAGES_DIR;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // An asset's key is its path relative to the pages folder with forward slashes and a leading
    // "/", e.g. css/app.css gives "/css/app.css".
    const std::string path = "/" + entry.path().lexically_relative(root).generic_string();
    const EmbeddedAsset* asset = find_asset(embedded_asset_table(), path);
    ASSERT_NE(asset, nullptr) << path;
    // value() throws when decoding fails, and gtest reports the exception as a failure of this
    // test.
    EXPECT_EQ(decode_asset(*asset).value(), tasks_core::read_file_text(entry.path())) << path;
  }
  // With every file found by lookup above, an equal count leaves no room in the table for an asset
  // outside the folder.
  EXPECT_EQ(embedded_asset_table().assets.size(), files);
  EXPECT_NE(find_asset(embedded_asset_table(), "/index.html"), nullptr);
}

}  // namespace
}  // namespace quorvel
