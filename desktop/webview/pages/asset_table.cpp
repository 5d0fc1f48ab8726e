/*
 * Looks embedded files up by path and decompresses a found file's brotli bytes to its recorded
 * size.
 */
#include "pages/asset_table.hpp"

#include <algorithm>

#include <brotli/decode.h>

namespace quorvel {

const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view path) {
  if (path == "/") path = "/index.html";
  // The binary search is only correct while the table stays sorted by path in string_view's
  // byte-wise order.
  const auto it = std::lower_bound(table.assets.begin(), table.assets.end(), path,
                                   [](const EmbeddedAsset& asset, std::string_view p) { return asset.path < p; });
  if (it == table.assets.end() || it->path != path) return nullptr;
  return &*it;
}

tasks_core::Result<std::string> decode_asset(const EmbeddedAsset& asset) {
  // `decoded` is both the buffer's capacity going in and the number of bytes written coming out. A
  // stream that decodes shorter than the recorded size is caught by the size check, and one that
  // decodes longer does not report success.
  std::string bytes(asset.size, '\0');
  std::size_t decoded = bytes.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded,
                                                             reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    return tasks_core::CoreError::internal("the embedded file " + std::string(asset.path) + " is damaged");
  }
  return bytes;
}

}  // namespace quorvel
