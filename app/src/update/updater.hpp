// The updater: reads the release manifest from the configured endpoints, downloads the package
// with progress, checks its minisign signature, and hands a verified package to the installer.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "dav/http_transport.hpp"
#include "update/minisign.hpp"
#include "update/package_installer.hpp"
#include "update/release_manifest.hpp"
#include "updater_config.hpp"

namespace quorvel {

struct UpdaterOptions {
  UpdaterConfig config;
  std::string current_version;            // the running program's, dotted
  std::filesystem::path download_folder;  // where packages are stored (made when needed)
  tasks_core::HttpSettings http;          // tests name their own certificate authority here
  // A package download has no limit on its whole time (a large update on a slow link takes long);
  // it fails when no byte arrives for this long. The manifest keeps the limits of `http`.
  std::chrono::seconds package_stall_timeout{30};
  std::string platform{update_platform_key()};
};

// A download's progress, as the page receives it: {"kind":"started","contentLength":n or null},
// then {"kind":"progress","chunkLength":n} per chunk, then {"kind":"finished"}.
using DownloadEventHandler = std::function<void(const nlohmann::ordered_json& event)>;

// Safe to call from any thread; operations run one at a time.
class Updater {
 public:
  // Fails when the configured key does not read or no HTTP transport can be made.
  static tasks_core::Result<std::unique_ptr<Updater>> create(UpdaterOptions options,
                                                             std::shared_ptr<PackageInstaller> installer);

  // Reads the manifest from each endpoint in turn until one reads; the version it offers when that
  // is strictly newer than the running one, else none. Both failing: an error naming each cause.
  tasks_core::Result<std::optional<std::string>> check();

  // Downloads the package the last check offered, reporting progress, and checks its signature
  // (a package that grows past the size its manifest gives is refused as soon as it does):
  // the key id, the signature over the file, the trusted comment, whose version must equal the
  // manifest's and be newer than the running one. A package that fails is deleted.
  tasks_core::Status download(const DownloadEventHandler& on_event);

  // Checks the downloaded package once more and hands it to the installer.
  tasks_core::Status install();

  // The verified package, once a download succeeded.
  std::optional<std::filesystem::path> downloaded_package() const;

 private:
  Updater(UpdaterOptions options, MinisignPublicKey key, ReleaseVersion current,
          std::unique_ptr<tasks_core::HttpTransport> transport,
          std::unique_ptr<tasks_core::HttpTransport> package_transport, std::shared_ptr<PackageInstaller> installer);
  tasks_core::Status verify(const std::filesystem::path& file, const ReleaseManifest& release) const;

  UpdaterOptions options_;
  MinisignPublicKey key_;
  ReleaseVersion current_;
  std::unique_ptr<tasks_core::HttpTransport> transport_;          // the manifest
  std::unique_ptr<tasks_core::HttpTransport> package_transport_;  // packages: a stall limit only
  std::shared_ptr<PackageInstaller> installer_;

  mutable std::mutex mutex_;  // held for a whole operation
  std::optional<ReleaseManifest> offered_;
  std::optional<ReleaseManifest> downloaded_release_;
  std::optional<std::filesystem::path> downloaded_;
};

}  // namespace quorvel
