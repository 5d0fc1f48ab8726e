#include "update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace quorvel {
namespace {

using tasks_core::CoreError;

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The text's lines without their line ends ("\n" or "\r\n"); a last empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

CoreError unreadable_key() { return CoreError::invalid("the update key does not read"); }
CoreError unreadable_signature() { return CoreError::invalid("the update's signature does not read"); }

}  // namespace

tasks_core::Result<MinisignPublicKey> read_minisign_public_key(std::string_view base64_of_file) {
  const auto file = from_base64(base64_of_file);
  if (!file) return unreadable_key();
  const auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() != 2 || !starts_with(lines[0], kUntrusted)) return unreadable_key();
  const auto bytes = from_base64(lines[1]);
  if (!bytes || bytes->size() != 2 + 8 + 32 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return unreadable_key();
  MinisignPublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

tasks_core::Result<MinisignSignature> read_minisign_signature(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted)) {
    return unreadable_signature();
  }
  const auto bytes = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  if (!bytes || bytes->size() != 2 + 8 + 64 || !global || global->size() != 64) return unreadable_signature();
  MinisignSignature signature;
  if ((*bytes)[0] != 'E') return unreadable_signature();
  if ((*bytes)[1] == 'D') {
    signature.prehashed = true;
  } else if ((*bytes)[1] != 'd') {
    return unreadable_signature();
  }
  std::copy_n(bytes->begin() + 2, 8, signature.key_id.begin());
  std::copy_n(bytes->begin() + 10, 64, signature.signature.begin());
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::copy(global->begin(), global->end(), signature.global_signature.begin());
  return signature;
}

tasks_core::Status verify_minisign_file(const std::filesystem::path& file, const MinisignSignature& signature,
                                        const MinisignPublicKey& key) {
  if (!sodium_ready()) return CoreError::internal("the signature library could not start");
  if (signature.key_id != key.key_id) return CoreError::invalid("the update was signed with another key");

  std::ifstream in(file, std::ios::binary);
  if (!in) return CoreError::internal("the downloaded update could not be read");
  std::vector<unsigned char> message;
  if (signature.prehashed) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buffer(1 << 16);
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const auto got = static_cast<std::size_t>(in.gcount());
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), got);
    }
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&state, message.data(), message.size());
  } else {
    message.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (in.bad()) return CoreError::internal("the downloaded update could not be read");

  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(), key.key.data()) != 0) {
    return CoreError::invalid("the update's signature does not match the downloaded file");
  }
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return CoreError::invalid("the update's trusted comment does not match its signature");
  }
  return {};
}

}  // namespace quorvel
