// Signing key pairs and signatures made at test time with Debian's minisign.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_folder.hpp"

namespace quorvel::test {

class ReleaseSigner {
 public:
  // A fresh key pair in its own folder.
  ReleaseSigner() {
    run("minisign -G -W -p " + quoted(folder_ / "key.pub") + " -s " + quoted(folder_ / "key.sec") + " >/dev/null");
  }

  // The public key as the configuration stores it: the Base64 text of the public-key file.
  std::string pubkey_base64() const { return base64(tasks_core::read_file_text(folder_ / "key.pub")); }

  // The signature file's text for `file`: "ED" (prehashed, minisign's default) or with `legacy`
  // "Ed"; `trusted_comment` as given.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy = false) const {
    const auto signature = folder_ / "out.minisig";
    run(std::string("minisign -S -W") + (legacy ? " -l" : "") + " -s " + quoted(folder_ / "key.sec") + " -m " +
        quoted(file) + " -x " + quoted(signature) + " -t " + quoted(trusted_comment) + " >/dev/null");
    return tasks_core::read_file_text(signature);
  }

  static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

  static std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
      const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                         (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
      for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
      unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      out += kAlphabet[(v >> 18) & 63];
      out += kAlphabet[(v >> 12) & 63];
      out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
      out += '=';
    }
    return out;
  }

 private:
  static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

  tasks_core::TempFolder folder_;
};

}  // namespace quorvel::test
