// The program's own update settings: two https manifests in order and a key that reads.
#include "updater_config.hpp"

#include <gtest/gtest.h>

#include "shell/fake_shell.hpp"
#include "update/minisign.hpp"
#include "update/program_updater.hpp"

namespace quorvel {
namespace {

// The two endpoints are told apart by their download paths, which also fixes their order. Both
// must start with https, and the key must be 152 characters and read as a minisign public key.
TEST(UpdaterConfigTest, TwoManifestAddressesAndAReadableKey) {
  const UpdaterConfig config = program_updater_config();
  ASSERT_EQ(config.endpoints.size(), 2u);
  EXPECT_NE(config.endpoints[0].find("/releases/download/latest/latest.json"), std::string::npos);
  EXPECT_NE(config.endpoints[1].find("/releases/latest/download/latest.json"), std::string::npos);
  for (const std::string& endpoint : config.endpoints) EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  EXPECT_EQ(config.pubkey.size(), 152u);
  EXPECT_TRUE(read_minisign_public_key(config.pubkey).ok());
}

// With HOME set an updater is made. Without HOME there is no update folder, so
// make_program_updater answers null.
TEST(UpdaterConfigTest, TheProgramsUpdaterNeedsAnUpdateFolder) {
  auto fake = test::FakeShell::make();
  fake->set_variable("HOME", std::string("/home/a"));
  EXPECT_NE(make_program_updater(*fake, nullptr), nullptr);
  fake->set_variable("HOME", std::nullopt);
  EXPECT_EQ(make_program_updater(*fake, nullptr), nullptr);
}

}  // namespace
}  // namespace quorvel
