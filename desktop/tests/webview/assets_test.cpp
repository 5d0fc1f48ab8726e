// The embedded page set's table (the fixture's here), its lookup and decoding, the types by extension and the inline scripts of a page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "bridge/bridge_script.hpp"
#include "bridge/bridge_script_source.hpp"
#include "pages/asset_table.hpp"
#include "pages/inline_scripts.hpp"
#include "pages/mime_types.hpp"
#include "temp_folder.hpp"

namespace quorvel {
namespace {

TEST(AssetTable, HoldsEveryFileOfItsFolderWithItsTypeAndBytes) {
  const std::filesystem::path root = QUORVEL_FIXTURE_PAGES_DIR;
  const AssetTable& table = embedded_asset_table();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string path = "/" + entry.path().lexically_relative(root).generic_string();
    const EmbeddedAsset* asset = find_asset(table, path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->mime_type, mime_type_for(path).value()) << path;
    EXPECT_EQ(decode_asset(*asset).value(), tasks_core::read_file_text(entry.path())) << path;
  }
  EXPECT_EQ(table.assets.size(), files);
}

TEST(AssetTable, TheRootIsIndexAndOtherPathsMustMatchExactly) {
  const AssetTable& table = embedded_asset_table();
  ASSERT_NE(find_asset(table, "/"), nullptr);
  EXPECT_EQ(find_asset(table, "/")->path, "/index.html");
  for (const char* path : {"", "/INDEX.HTML", "index.html", "/index.html?x", "/assets", "/assets/", "/../index.html",
                           "/assets/main.js/", "/missing.js"}) {
    EXPECT_EQ(find_asset(table, path), nullptr) << path;
  }
}

TEST(AssetTable, ACutStreamOrAnotherSizeFailsToDecode) {
  const EmbeddedAsset& good = *find_asset(embedded_asset_table(), "/index.html");
  const EmbeddedAsset damaged{good.path, good.mime_type, good.compressed.first(good.compressed.size() / 2), good.size};
  auto decoded = decode_asset(damaged);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(tasks_core::core_error_message(decoded.error()), "the embedded file /index.html is damaged");
  for (const std::size_t size : {good.size - 1, good.size + 1}) {
    EXPECT_FALSE(decode_asset(EmbeddedAsset{good.path, good.mime_type, good.compressed, size}).ok()) << size;
  }
}

TEST(MimeTypes, ByExtensionInAnyCase) {
  const std::pair<const char*, const char*> known[] = {
      {"/index.html", "text/html"},     {"/assets/a-1.js", "text/javascript"}, {"/assets/a.CSS", "text/css"},
      {"/f/inter.woff2", "font/woff2"}, {"/icon.svg", "image/svg+xml"},        {"/x.png", "image/png"},
  };
  for (const auto& [path, type] : known) EXPECT_EQ(mime_type_for(path), type) << path;
  for (const char* path : {"/README", "/.html", "/data.json", "/x.map", "/x.html/", "/x.woff"}) {
    EXPECT_EQ(mime_type_for(path), std::nullopt) << path;
  }
  EXPECT_EQ(content_type_header("text/javascript"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_header("font/woff2"), "font/woff2");
}

TEST(InlineScripts, AreTheScriptElementsWithoutSource) {
  const std::string page =
      "<script>one()</script><SCRIPT type=\"module\" src=\"/a.js\"></SCRIPT>"
      "<script type='text/javascript'>\n two() </script><script crossorigin SRC = '/b.js'></script>";
  EXPECT_EQ(inline_scripts(page), (std::vector<std::string>{"one()", "\n two() "}));
  EXPECT_TRUE(inline_scripts("<p>no script</p>").empty());
  // The hash source of a known text (the empty script): SHA-256 in Base64.
  EXPECT_EQ(script_hash_source(""), "sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
}

TEST(BridgeScript, CarriesItsSettingsAsAnObjectLiteral) {
  // The embedded script reads its settings under one name, which each view's script fills in.
  const std::string_view source = bridge_script_source();
  const std::string_view name = "QUORVEL_PAGE_SCRIPT_SETTINGS";
  ASSERT_NE(source.find(name), std::string_view::npos);
  EXPECT_EQ(source.find(name, source.find(name) + 1), std::string_view::npos) << "read once";

  const std::string script = bridge_script("quick-add", "0123abcd");
  EXPECT_EQ(script.find(name), std::string::npos) << "every placeholder is filled";
  EXPECT_NE(
      script.find(R"({"channel":"quorvel","key":"0123abcd","label":"quick-add","downloadEvent":"updater:download"})"),
      std::string::npos);
  EXPECT_NE(bridge_script("a\"b</script>", "k").find(R"("label":"a\"b</script>")"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
