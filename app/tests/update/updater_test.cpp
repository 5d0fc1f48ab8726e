// The updater against two local HTTPS servers whose certificates the test trusts: the manifest
// from the endpoints in order, the download with its progress and signature check, and install.
#include "update/updater.hpp"

#include "update/update_calls.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "release_signer.hpp"
#include "scripted_http_server.hpp"
#include "temp_folder.hpp"

namespace quorvel {
namespace {

using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using test::ReleaseSigner;
namespace fs = std::filesystem;

// An HTTPS server answering from a table of paths; other paths get 404.
class Site {
 public:
  // The server hands each request's target to reply(), so the table can be changed between
  // requests. server_ is declared last, so it is built after mutex_ and routes_ and destroyed
  // before them.
  Site() : server_([this](const tasks_core::test::ServedRequest& request) { return reply(request.target); }, true) {}

  // This replaces any earlier reply for the same path, which lets one test point a path at a new
  // reply for each case. It locks because reply() reads the same table from the server's callback.
  void set(const std::string& path, ScriptedReply reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
  }
  ScriptedHttpServer& server() { return server_; }
  const ScriptedHttpServer& server() const { return server_; }

 private:
  // The target must match a key exactly. The reply is copied out while the lock is held, so a
  // set() running at the same time can't change it mid-answer.
  ScriptedReply reply(const std::string& target) {
    std::lock_guard lock(mutex_);
    const auto found = routes_.find(target);
    return found == routes_.end() ? ScriptedReply::answer(404) : found->second;
  }

  std::mutex mutex_;
  std::map<std::string, ScriptedReply> routes_;
  // This is declared after the table and its lock: members are built in declaration order, and the
  // server's callback uses both of them.
  ScriptedHttpServer server_;
};

// An installer that only records, kept by the fixture and handed to every updater it makes. Each
// test can then see which packages reached installation and in what order. It never fails.
class RecordingInstaller final : public PackageInstaller {
 public:
  tasks_core::Status open_package(const fs::path& package) override {
    std::lock_guard lock(mutex_);
    opened.push_back(package);
    // The file's text is read at the moment of the call, so a later change to the file doesn't
    // alter what was recorded.
    contents.push_back(tasks_core::read_file_text(package));
    return {};
  }
  std::mutex mutex_;
  std::vector<fs::path> opened;
  std::vector<std::string> contents;
};

class UpdaterTest : public ::testing::Test {
 protected:
  // ca.pem holds both servers' certificates, so either endpoint is trusted unless a test rewrites
  // the file. The package is also written to disk, so signer_ can sign the file itself.
  UpdaterTest() {
    tasks_core::write_file_text(folder_ / "ca.pem",
                                first_.server().certificate_pem() + second_.server().certificate_pem());
    // 300,000 letters stepping by 7 modulo 26: i = 0 gives 'a', i = 1 gives 'h', i = 2 gives 'o'.
    // The bytes are not uniform, so a single flipped byte changes the signature check.
    for (std::size_t i = 0; i < 300'000; ++i) package_ += static_cast<char>('a' + (i * 7) % 26);
    tasks_core::write_file_text(package_file_, package_);
  }

  // The package is always served by the first server, whichever endpoint the manifest came from.
  std::string package_url() const { return first_.server().url("/files/quorvel_1.2.0_amd64.deb"); }

  // A manifest offering `version` with the package and its signature.
  std::string manifest(const std::string& version, const std::string& signature,
                       std::optional<std::size_t> size = std::nullopt) const {
    // An ordered_json keeps the keys in insertion order when dumped. The size defaults to the real
    // 300,000 bytes, and "linux-x86_64" matches the platform that make() sets.
    nlohmann::ordered_json json{
        {"version", version},
        {"notes", "Fixes"},
        {"pub_date", "2026-12-01T00:00:00Z"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", package_url()}, {"signature", signature}, {"size", size.value_or(package_.size())}}}}}};
    return json.dump();
  }

  // Serves `manifest_text` from the first endpoint and the package bytes.
  void publish(const std::string& manifest_text, const std::string& served_bytes) {
    // Both routes go on first_ and replace whatever an earlier case there had set.
    first_.set("/dl/latest.json", ScriptedReply::answer(200, {{"Content-Type", "application/json"}}, manifest_text));
    first_.set("/files/quorvel_1.2.0_amd64.deb", ScriptedReply::answer(200, {}, served_bytes));
  }

  // With no endpoints given, the updater tries first_ then second_. Every updater trusts signer_'s
  // public key, and adjust runs last so it can override any option. When create fails, the failure
  // is recorded and null is returned.
  std::unique_ptr<Updater> make(std::vector<std::string> endpoints = {},
                                const std::function<void(UpdaterOptions&)>& adjust = {}) {
    if (endpoints.empty())
      endpoints = {first_.server().url("/dl/latest.json"), second_.server().url("/page/latest.json")};
    UpdaterOptions options;
    options.config = UpdaterConfig{std::move(endpoints), signer_.pubkey_base64()};
    options.current_version = "1.0.0";
    options.download_folder = folder_ / "updates";
    options.http.ca_file = (folder_ / "ca.pem").string();
    options.platform = "linux-x86_64";
    if (adjust) adjust(options);
    auto made = Updater::create(std::move(options), installer_);
    EXPECT_TRUE(made.ok());
    return made.ok() ? std::move(made).value() : nullptr;
  }

  // Passing an error_code makes a missing updates folder yield an empty list instead of throwing.
  std::vector<fs::path> stored_files() const {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder_ / "updates", ignored)) files.push_back(entry.path());
    return files;
  }

  tasks_core::TempFolder folder_;
  ReleaseSigner signer_;
  Site first_;
  Site second_;
  std::string package_;
  // This is declared after folder_, whose path its initializer reads.
  fs::path package_file_ = folder_ / "quorvel_1.2.0_amd64.deb";
  std::shared_ptr<RecordingInstaller> installer_ = std::make_shared<RecordingInstaller>();
};

// The current version is 1.0.0, so only 1.2.0 and 1.0.1 count as updates; equal and older versions
// answer "nothing". Each check succeeds on the first endpoint, which is why second_ must see no
// request at all.
TEST_F(UpdaterTest, OffersOnlyAStrictlyNewerVersion) {
  const std::pair<const char*, bool> cases[] = {{"1.2.0", true}, {"1.0.1", true}, {"1.0.0", false}, {"0.9.9", false}};
  for (const auto& [version, offered] : cases) {
    // The signature's trusted comment names the same version as the manifest, so only the version
    // comparison decides each case.
    publish(manifest(version, signer_.sign(package_file_, std::string("version:") + version)), package_);
    auto updater = make();
    const auto found = updater->check();
    ASSERT_TRUE(found.ok()) << found.error().text;
    EXPECT_EQ(found->has_value(), offered) << version;
    if (offered) {
      EXPECT_EQ(**found, version);
    }
  }
  EXPECT_EQ(second_.server().request_count(), 0u);
}

// second_ always serves a good manifest, while the first endpoint fails in a different way in each
// case. The failures are a refused port, a 500, a non-JSON body, a redirect down to plain http and
// a dropped connection; in every case check() must still answer 1.2.0. The "sig" signature is
// never verified by check().
TEST_F(UpdaterTest, FallsBackToTheSecondEndpoint) {
  second_.set("/page/latest.json", ScriptedReply::answer(200, {}, manifest("1.2.0", "sig")));
  const std::string refused = "https://127.0.0.1:1/latest.json";
  const std::string first = first_.server().url("/dl/latest.json");
  const std::string second = second_.server().url("/page/latest.json");
  const std::pair<std::string, ScriptedReply> cases[] = {
      {refused, ScriptedReply::answer(200)},
      {first, ScriptedReply::answer(500)},
      {first, ScriptedReply::answer(200, {}, "<html>garbage</html>")},
      {first, ScriptedReply::redirect(302, "http://127.0.0.1:1/latest.json")},
      {first, ScriptedReply::with(ScriptedReply::Action::Close)},
  };
  // In the refused case the endpoint isn't first_ at all, so the reply set on first_ is simply
  // never requested.
  for (const auto& [endpoint, reply] : cases) {
    first_.set("/dl/latest.json", reply);
    const auto found = make({endpoint, second})->check();
    ASSERT_TRUE(found.ok()) << endpoint << ": " << found.error().text;
    EXPECT_EQ(found->value_or(""), "1.2.0");
  }
}

// One relative 302 on the same host, then an absolute 307 to the other server. The chain crosses
// hosts and still yields the manifest.
TEST_F(UpdaterTest, FollowsRedirects) {
  first_.set("/dl/latest.json", ScriptedReply::redirect(302, "/moved/latest.json"));
  first_.set("/moved/latest.json", ScriptedReply::redirect(307, second_.server().url("/page/latest.json")));
  second_.set("/page/latest.json", ScriptedReply::answer(200, {}, manifest("1.2.0", "sig")));
  const auto found = make({first_.server().url("/dl/latest.json")})->check();
  ASSERT_TRUE(found.ok()) << found.error().text;
  EXPECT_EQ(found->value_or(""), "1.2.0");
}

TEST_F(UpdaterTest, BothEndpointsFailingGiveAnErrorText) {
  second_.set("/page/latest.json", ScriptedReply::answer(500));
  const auto found = make({"https://127.0.0.1:1/latest.json", second_.server().url("/page/latest.json")})->check();
  ASSERT_FALSE(found.ok());
  // rfind(prefix, 0) == 0 tests that the text starts with the first endpoint's failure. The second
  // endpoint's failure must follow after "; ", in endpoint order.
  EXPECT_EQ(found.error().text.rfind("Could not check for updates: Can't reach the update server (", 0), 0u)
      << found.error().text;
  EXPECT_NE(found.error().text.find("; The update server returned an error (500)"), std::string::npos)
      << found.error().text;
}

TEST_F(UpdaterTest, RefusesAServerItDoesNotTrust) {
  // ca.pem is rewritten before make(), so only second_'s certificate is trusted while the manifest
  // comes from first_.
  tasks_core::write_file_text(folder_ / "ca.pem", second_.server().certificate_pem());
  publish(manifest("1.2.0", "sig"), package_);
  const auto found = make({first_.server().url("/dl/latest.json")})->check();
  ASSERT_FALSE(found.ok());
  EXPECT_NE(found.error().text.find("The update server's TLS certificate isn't trusted"), std::string::npos)
      << found.error().text;
}

TEST_F(UpdaterTest, DownloadsWithProgressAndKeepsAVerifiedPackageInBothSignatureForms) {
  // Both passes share installer_. opened therefore holds one path after the first pass and two
  // after the legacy pass, which is what the size check below expects.
  for (bool legacy : {false, true}) {
    publish(manifest("1.2.0", signer_.sign(package_file_, "timestamp:1 version:1.2.0", legacy)), package_);
    auto updater = make();
    ASSERT_TRUE(updater->check().ok());
    std::vector<nlohmann::ordered_json> events;
    const auto done = updater->download([&](const nlohmann::ordered_json& event) { events.push_back(event); });
    ASSERT_TRUE(done.ok()) << done.error().text;

    ASSERT_GE(events.size(), 3u);
    // The first event announces the full 300,000 bytes and the last marks completion. Everything
    // between them must be progress, and the chunk sizes must sum to the package size.
    EXPECT_EQ(events.front().dump(), R"({"kind":"started","contentLength":300000})");
    EXPECT_EQ(events.back().dump(), R"({"kind":"finished"})");
    std::size_t total = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      ASSERT_EQ(events[i]["kind"], "progress");
      total += events[i]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(total, package_.size());
    ASSERT_TRUE(updater->downloaded_package());
    EXPECT_EQ(updater->downloaded_package()->filename(), "quorvel_1.2.0_amd64.deb");
    EXPECT_EQ(tasks_core::read_file_text(*updater->downloaded_package()), package_);

    ASSERT_TRUE(updater->install().ok());
    ASSERT_EQ(installer_->opened.size(), legacy ? 2u : 1u);
    EXPECT_EQ(installer_->opened.back(), *updater->downloaded_package());
  }
}

// Every case is served by a fresh updater and must fail in download() with its own text. It must
// leave nothing in the updates folder, and install() must then refuse for lack of a package.
TEST_F(UpdaterTest, RefusesAPackageThatFailsItsCheckAndDeletesIt) {
  ReleaseSigner other;
  std::string changed = package_;
  // This flips the lowest bit of byte 1000, so the served file differs from the signed one by one
  // bit.
  changed[1000] ^= 1;
  std::string altered_comment = signer_.sign(package_file_, "version:1.2.0 file:a");
  // Six characters are exactly "file:a". The trusted comment changes after signing while the file
  // signature stays valid.
  altered_comment.replace(altered_comment.find("file:a"), 6, "file:b");
  struct Case {
    std::string name;
    std::string signature;
    std::string served;
    std::string error;
  };
  const Case cases[] = {
      {"changed byte", signer_.sign(package_file_, "version:1.2.0"), changed,
       "the update's signature does not match the downloaded file"},
      {"another key", other.sign(package_file_, "version:1.2.0"), package_, "the update was signed with another key"},
      {"changed trusted comment", altered_comment, package_,
       "the update's trusted comment does not match its signature"},
      {"other version", signer_.sign(package_file_, "version:1.3.0"), package_,
       "the update's signature is for version 1.3.0, not 1.2.0"},
      {"older version", signer_.sign(package_file_, "version:1.0.0"), package_,
       "the update's signature is for version 1.0.0, not 1.2.0"},
      {"no version", signer_.sign(package_file_, "timestamp:1"), package_, "the update's signature names no version"},
  };
  for (const Case& c : cases) {
    publish(manifest("1.2.0", c.signature), c.served);
    auto updater = make();
    ASSERT_TRUE(updater->check().ok()) << c.name;
    const auto done = updater->download([](const nlohmann::ordered_json&) {});
    ASSERT_FALSE(done.ok()) << c.name;
    EXPECT_EQ(done.error().text, c.error) << c.name;
    EXPECT_TRUE(stored_files().empty()) << c.name;
    EXPECT_FALSE(updater->downloaded_package()) << c.name;
    const auto installed = updater->install();
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().text, "There is no downloaded update to install");
  }
  // No case may have reached the installer.
  EXPECT_TRUE(installer_->opened.empty());
}

TEST_F(UpdaterTest, InstallChecksThePackageAgain) {
  publish(manifest("1.2.0", signer_.sign(package_file_, "version:1.2.0")), package_);
  auto updater = make();
  ASSERT_TRUE(updater->check().ok());
  ASSERT_TRUE(updater->download([](const nlohmann::ordered_json&) {}).ok());
  const fs::path stored = *updater->downloaded_package();
  // The stored package gains one byte after a successful download. install() must verify again,
  // refuse, and delete the file.
  tasks_core::write_file_text(stored, package_ + "x");
  const auto installed = updater->install();
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().text, "the update's signature does not match the downloaded file");
  EXPECT_FALSE(fs::exists(stored));
  EXPECT_TRUE(installer_->opened.empty());
}

TEST_F(UpdaterTest, RefusesAFailedDownloadAndADownloadWithoutCheck) {
  auto updater = make();
  // Before any check there is no manifest, so download() fails straight away.
  const auto early = updater->download([](const nlohmann::ordered_json&) {});
  ASSERT_FALSE(early.ok());
  EXPECT_EQ(early.error().text, "There is no update to download");

  publish(manifest("1.2.0", signer_.sign(package_file_, "version:1.2.0")), package_);
  // This overrides the package route that publish() just set: the body is cut short, and nothing
  // of it may be kept.
  first_.set("/files/quorvel_1.2.0_amd64.deb", ScriptedReply::with(ScriptedReply::Action::Truncate, package_));
  ASSERT_TRUE(updater->check().ok());
  const auto done = updater->download([](const nlohmann::ordered_json&) {});
  ASSERT_FALSE(done.ok());
  EXPECT_TRUE(stored_files().empty());
}

// An answer sent without a length, ended by closing the connection.
ScriptedReply unannounced(const std::string& body) {
  // With no Content-Length the body ends only when the connection closes, so the size is unknown
  // until it has been read.
  return ScriptedReply::with(ScriptedReply::Action::Raw, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
}

TEST_F(UpdaterTest, AManifestPastOneMebibyteIsRefusedWithoutReadingOn) {
  const std::string valid = manifest("1.2.0", "sig");
  // 1 << 20 is 1,048,576. Trailing spaces are valid JSON, so at_limit parses, and past_limit
  // (1,048,577 bytes) is the first size refused. This assumes the manifest itself is shorter than
  // the limit.
  const std::string at_limit = valid + std::string((1 << 20) - valid.size(), ' ');
  const std::string past_limit = at_limit + " ";
  const std::string huge = valid + std::string(std::size_t{64} << 20, ' ');
  // huge adds 64 MiB of spaces, so refusing it must stop reading early rather than buffer the
  // whole body.
  const std::pair<ScriptedReply, bool> cases[] = {
      {ScriptedReply::answer(200, {}, at_limit), true},
      {unannounced(at_limit), true},
      {ScriptedReply::answer(200, {}, past_limit), false},
      {unannounced(past_limit), false},
      {unannounced(huge), false},
      // The announced length alone is enough to refuse.
      {ScriptedReply::with(ScriptedReply::Action::Raw, "HTTP/1.1 200 OK\r\nContent-Length: 600000000\r\n\r\n" + valid),
       false},
  };
  // This counts the cases, only for failure messages.
  int index = 0;
  for (const auto& [reply, reads] : cases) {
    first_.set("/dl/latest.json", reply);
    const auto found = make({first_.server().url("/dl/latest.json")})->check();
    if (reads) {
      ASSERT_TRUE(found.ok()) << index << ": " << found.error().text;
      EXPECT_EQ(found->value_or(""), "1.2.0");
    } else {
      ASSERT_FALSE(found.ok()) << index;
      EXPECT_EQ(found.error().text, "Could not check for updates: the release manifest is too large") << index;
    }
    ++index;
  }
}

TEST_F(UpdaterTest, APackageLargerThanItsManifestSaysIsRefused) {
  const std::string signature = signer_.sign(package_file_, "version:1.2.0");
  const ScriptedReply served[] = {ScriptedReply::answer(200, {}, package_), unannounced(package_)};
  for (const ScriptedReply& reply : served) {
    // The manifest promises 299,999 bytes, one fewer than are served. The size is checked with a
    // Content-Length and without one.
    publish(manifest("1.2.0", signature, package_.size() - 1), package_);
    first_.set("/files/quorvel_1.2.0_amd64.deb", reply);
    auto updater = make();
    ASSERT_TRUE(updater->check().ok());
    std::size_t taken = 0;
    const auto done = updater->download([&](const nlohmann::ordered_json& event) {
      if (event["kind"] == "progress") taken += event["chunkLength"].get<std::size_t>();
    });
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().text, "The update is larger than its release says (299999 bytes); it was not kept");
    // Fewer bytes than the whole package were reported, so the download stopped before the body
    // ended.
    EXPECT_LT(taken, package_.size());
    EXPECT_TRUE(stored_files().empty());
    EXPECT_FALSE(updater->downloaded_package());
  }
}

TEST_F(UpdaterTest, ADownloadMayTakeLongButNotStall) {
  const std::string signature = signer_.sign(package_file_, "version:1.2.0");
  const auto slow_limits = [](UpdaterOptions& options) {
    // The whole-request limit is 1 s and the stall limit 2 s, so only the second should bound a
    // package download.
    options.http.total_timeout = std::chrono::milliseconds(1000);
    options.package_stall_timeout = std::chrono::seconds(2);
  };
  // Four pieces with a pause before each: well past the whole-request limit, never a stall.
  ScriptedReply trickled = ScriptedReply::answer(200, {}, package_);
  trickled.action = ScriptedReply::Action::Trickle;
  // Four pauses of 450 ms make 1.8 s, past the 1 s total limit. No gap reaches the 2 s stall
  // limit, so the download must succeed.
  trickled.pause = std::chrono::milliseconds(450);
  publish(manifest("1.2.0", signature), package_);
  first_.set("/files/quorvel_1.2.0_amd64.deb", trickled);
  auto updater = make({}, slow_limits);
  ASSERT_TRUE(updater->check().ok());
  const auto done = updater->download([](const nlohmann::ordered_json&) {});
  ASSERT_TRUE(done.ok()) << done.error().text;
  EXPECT_EQ(tasks_core::read_file_text(*updater->downloaded_package()), package_);

  // The body stops half way and the connection stays open.
  first_.set("/files/quorvel_1.2.0_amd64.deb",
             ScriptedReply::with(ScriptedReply::Action::StallAfterBody, package_.substr(0, 1000)));
  // This updater shares the download folder with the first. It fails after 2 s without data and
  // must add no file beside the first package.
  auto stalled = make({}, slow_limits);
  ASSERT_TRUE(stalled->check().ok());
  const auto failed = stalled->download([](const nlohmann::ordered_json&) {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text, "The update server did not answer in time");
  EXPECT_FALSE(stalled->downloaded_package());
  EXPECT_EQ(stored_files().size(), 1u);  // the package of the first download only
}

TEST_F(UpdaterTest, TheCallsAnswerThePageAndSendProgressToTheCallingWindow) {
  publish(manifest("1.2.0", signer_.sign(package_file_, "version:1.2.0")), package_);
  auto updater = make();
  const auto found = updater_check_call(updater.get());
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, UpdateInfo{"1.2.0"});
  EXPECT_EQ(answer_json(*found), R"({"version":"1.2.0"})");
  RecordingEventSink events;
  // The window name "quick-add" selects EventTarget::QuickAdd for every event. Each event is sent
  // as "updater:download" and carries the same payload the callback would receive.
  const auto done = updater_download_call(updater.get(), events, "quick-add");
  ASSERT_TRUE(done.ok()) << done.error().text;
  const auto sent = events.events();
  ASSERT_GE(sent.size(), 3u);
  for (const auto& event : sent) {
    EXPECT_EQ(event.name, "updater:download");
    EXPECT_EQ(event.target, EventTarget::QuickAdd);
  }
  EXPECT_EQ(sent.front().payload["kind"], "started");
  EXPECT_EQ(sent.back().payload["kind"], "finished");
  ASSERT_TRUE(updater_install_call(updater.get()).ok());
  EXPECT_EQ(installer_->opened.size(), 1u);
}

}  // namespace
}  // namespace quorvel
