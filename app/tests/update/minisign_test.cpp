// Minisign signatures made by Debian's minisign, checked by the program's reader.
#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include "release_signer.hpp"
#include "temp_folder.hpp"

namespace quorvel {
namespace {

using test::ReleaseSigner;

// Each test gets its own folder, a small package file and a freshly made signing key.
class MinisignTest : public ::testing::Test {
 protected:
  // The package ends in two raw bytes, so the changed-byte test can alter the last one.
  MinisignTest() { tasks_core::write_file_text(package_, "package bytes\n\x01\x02"); }

  // Reads the key and the signature text and checks the package; the error text, or "" when valid.
  std::string check(const std::string& signature_text, const ReleaseSigner& key_owner) {
    auto key = read_minisign_public_key(key_owner.pubkey_base64());
    EXPECT_TRUE(key.ok());
    auto signature = read_minisign_signature(signature_text);
    // A signature that fails to read returns here. Read errors and verify errors therefore come
    // out through the same string.
    if (!signature.ok()) return signature.error().text;
    auto checked = verify_minisign_file(package_, *signature, *key);
    return checked.ok() ? "" : checked.error().text;
  }

  tasks_core::TempFolder folder_;
  std::filesystem::path package_ = folder_ / "quorvel_1.2.0_amd64.deb";
  ReleaseSigner signer_;
};

TEST_F(MinisignTest, AcceptsBothSignatureForms) {
  // The default form must verify, and so must the legacy form that sign makes with -l.
  EXPECT_EQ(check(signer_.sign(package_, "version:1.2.0"), signer_), "");
  const std::string legacy = signer_.sign(package_, "version:1.2.0", true);
  EXPECT_NE(legacy.find("\nRW"), std::string::npos);  // "Ed" encodes as "RW…"
  EXPECT_EQ(check(legacy, signer_), "");
}

// Each pass signs the original bytes, changes the last byte, checks, and then restores the file,
// so the second pass starts from the original again.
TEST_F(MinisignTest, RefusesAChangedByteInBothForms) {
  for (bool legacy : {false, true}) {
    const std::string signature = signer_.sign(package_, "version:1.2.0", legacy);
    tasks_core::write_file_text(package_, "package bytes\n\x01\x03");
    EXPECT_EQ(check(signature, signer_), "the update's signature does not match the downloaded file") << legacy;
    tasks_core::write_file_text(package_, "package bytes\n\x01\x02");
  }
}

TEST_F(MinisignTest, RefusesAnotherKeyAndAnotherKeyId) {
  ReleaseSigner other;
  const std::string by_other = other.sign(package_, "version:1.2.0");
  // A signature made by another key is refused with the "another key" text.
  EXPECT_EQ(check(by_other, signer_), "the update was signed with another key");

  // The other key's signature presented under our key id.
  auto ours = read_minisign_signature(signer_.sign(package_, "version:1.2.0"));
  auto theirs = read_minisign_signature(by_other);
  ASSERT_TRUE(ours.ok() && theirs.ok());
  // The key id is swapped to ours, so the id check passes and the refusal has to come from the
  // signature check itself.
  theirs->key_id = ours->key_id;
  auto key = read_minisign_public_key(signer_.pubkey_base64());
  auto checked = verify_minisign_file(package_, *theirs, *key);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().text, "the update's signature does not match the downloaded file");
}

TEST_F(MinisignTest, RefusesAChangedTrustedComment) {
  std::string signature = signer_.sign(package_, "version:1.2.0");
  // 13 is the length of "version:1.2.0", and the replacement has the same length. Only the
  // comment's content changes, so it no longer matches what was signed.
  signature.replace(signature.find("version:1.2.0"), 13, "version:9.9.9");
  EXPECT_EQ(check(signature, signer_), "the update's trusted comment does not match its signature");
}

TEST_F(MinisignTest, RefusesTextThatDoesNotRead) {
  const std::string good = signer_.sign(package_, "version:1.2.0");
  // The cases are empty text, free text, the good signature cut before its last line (rfind finds
  // the newline before the final one), and a signature line with characters outside Base64.
  const std::string cases[] = {"", "not a signature", good.substr(0, good.rfind('\n', good.size() - 2)),
                               "untrusted comment: x\nRUQ@@@@\ntrusted comment: t\nAAAA\n"};
  for (const std::string& text : cases) {
    EXPECT_EQ(check(text, signer_), "the update's signature does not read") << text;
  }
  EXPECT_FALSE(read_minisign_public_key("not base64!").ok());
  // Valid Base64 whose decoded text has no key line is refused as well.
  EXPECT_FALSE(read_minisign_public_key(ReleaseSigner::base64("untrusted comment: x\n")).ok());
}

}  // namespace
}  // namespace quorvel
