// The web UI's files carried inside the program: a table of paths with their MIME types and brotli-compressed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quorvel {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-abc123.js", ...
  std::string_view mime_type;
  std::span<const std::uint8_t> compressed;  // brotli stream
  std::size_t size = 0;                      // bytes once decoded
};

// One page set as the build embedded it: the files, sorted by path, and the hash source
// ("sha256-...") of the one inline script of its index.html (empty when it has none).
struct AssetTable {
  std::span<const EmbeddedAsset> assets;
  std::string_view inline_script_hash;
};

// The page set linked into this program (the web UI's build, or the small fixture page set of a
// build made without the web UI). Defined by the generated table.
const AssetTable& embedded_asset_table();

// The page a request for `path` gets: "/" is "/index.html"; any other path is looked up exactly
// (letter case matters, no query or fragment). None for a path the table does not hold.
const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view path);

// The asset's bytes, decompressed. Fails when the stream is damaged or decodes to another size.
tasks_core::Result<std::string> decode_asset(const EmbeddedAsset& asset);

}  // namespace quorvel
