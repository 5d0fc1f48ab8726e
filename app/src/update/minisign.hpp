// Minisign signatures checked with libsodium: the public key, the signature file and the check of
// a file against both (Ed25519 over the file, "Ed", or over its BLAKE2b-512 hash, "ED").
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quorvel {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the file's BLAKE2b-512 hash
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;                      // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over the signature and the trusted comment
};

// Reads the public key as the configuration stores it: the Base64 text of the whole two-line
// public-key file (an untrusted-comment line, then the key line).
tasks_core::Result<MinisignPublicKey> read_minisign_public_key(std::string_view base64_of_file);

// Reads the text of a signature file: untrusted comment, signature line, trusted comment, global
// signature.
tasks_core::Result<MinisignSignature> read_minisign_signature(std::string_view file_text);

// Checks the file at `file` against the signature and the key: the key ids must match, the
// signature must cover the file's bytes and the global signature the trusted comment. Answers
// nothing or the error text.
tasks_core::Status verify_minisign_file(const std::filesystem::path& file, const MinisignSignature& signature,
                                        const MinisignPublicKey& key);

}  // namespace quorvel
