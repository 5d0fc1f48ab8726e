/*
 * Takes one update through check, download and install, each call serialized on one mutex. Check
 * asks the configured endpoints in turn for the release manifest and remembers a newer release as
 * the offered one. Download streams that release's package into the private update folder as a
 * .part file under a size limit, verifies its minisign signature and signed version, then renames
 * it into place. Install verifies the stored file again before handing it to the desktop
 * installer. Manifests and packages go over separate transports that differ only in timeouts.
 */
#include "update/updater.hpp"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/files.hpp"
#include "update/update_fetch.hpp"

namespace quorvel {
namespace {

using tasks_core::CoreError;
namespace fs = std::filesystem;

// The largest manifest read; a bigger answer is not a manifest.
constexpr std::size_t kMaxManifestBytes = 1 << 20;

// The package's file name: the last segment of its address when it is a plain name, else a fixed one.
std::string package_file_name(const std::string& url, const ReleaseVersion& version) {
  std::string_view path = url;
  path = path.substr(0, path.find_first_of("?#"));
  const std::string_view name = path.substr(path.rfind('/') + 1);
  // With no leading dot and only these characters, the name cannot be hidden, be "." or "..", or
  // contain a slash.
  const bool plain = !name.empty() && name.size() <= 128 && name.front() != '.' &&
                     name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-") ==
                         std::string_view::npos;
  return plain ? std::string(name) : "quorvel-" + version.text() + ".update";
}

// The Content-Length of an answer, when it gives one that reads as a plain number.
std::optional<std::uint64_t> announced_length(const tasks_core::HttpHeaders& headers) {
  const std::string* value = headers.first("Content-Length");
  // At most 19 digits, every one of which fits in a uint64_t, and never empty, so stoull can throw
  // neither out-of-range nor invalid-argument.
  if (value == nullptr || value->empty() || value->size() > 19 ||
      value->find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(*value);
}

// Errors are ignored because it runs only on paths that already fail with their own message.
void remove_quietly(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

}  // namespace

Updater::Updater(UpdaterOptions options, MinisignPublicKey key, ReleaseVersion current,
                 std::unique_ptr<tasks_core::HttpTransport> transport,
                 std::unique_ptr<tasks_core::HttpTransport> package_transport,
                 std::shared_ptr<PackageInstaller> installer)
    : options_(std::move(options)),
      key_(key),
      current_(current),
      transport_(std::move(transport)),
      package_transport_(std::move(package_transport)),
      installer_(std::move(installer)) {}

tasks_core::Result<std::unique_ptr<Updater>> Updater::create(UpdaterOptions options,
                                                             std::shared_ptr<PackageInstaller> installer) {
  // An unreadable key or running version stops creation, so every Updater holds both.
  auto key = read_minisign_public_key(options.config.pubkey);
  if (!key.ok()) return std::move(key).error();
  const auto current = read_release_version(options.current_version);
  if (!current) return CoreError::internal("the program's version \"" + options.current_version + "\" does not read");
  // TLS verification is forced on, whatever the options said.
  options.http.verify_tls = true;
  auto transport = tasks_core::HttpTransport::create(options.http);
  if (!transport.ok()) return std::move(transport).error();
  tasks_core::HttpSettings package_http = options.http;
  // The package transport copies the settings but sets the total timeout to zero and the stall
  // timeout to package_stall_timeout.
  package_http.total_timeout = std::chrono::milliseconds(0);
  package_http.stall_timeout = options.package_stall_timeout;
  auto package_transport = tasks_core::HttpTransport::create(package_http);
  if (!package_transport.ok()) return std::move(package_transport).error();
  return std::unique_ptr<Updater>(new Updater(std::move(options), *key, *current, std::move(transport).value(),
                                              std::move(package_transport).value(), std::move(installer)));
}

// The first endpoint that yields a readable manifest decides, and later endpoints are not asked. A
// newer version becomes offered_, while an equal or older one clears it. Failures are collected
// and reported only when every endpoint failed, joined with "; ".
tasks_core::Result<std::optional<std::string>> Updater::check() {
  std::lock_guard lock(mutex_);
  std::string causes;
  for (const std::string& endpoint : options_.config.endpoints) {
    // The body is taken chunk by chunk and the reading stops at the first byte past the limit.
    std::string body;
    bool too_large = false;
    UpdateFetch fetch;
    fetch.on_header = [&](const tasks_core::HttpHeaders& headers) {
      // A missing Content-Length counts as 0, so only an announced length above 1 MiB is refused
      // before reading.
      too_large = announced_length(headers).value_or(0) > kMaxManifestBytes;
      return !too_large;
    };
    fetch.on_chunk = [&](std::string_view chunk) {
      // Written as a subtraction so nothing overflows. body.size() never exceeds the limit, so the
      // subtraction cannot wrap either.
      if (chunk.size() > kMaxManifestBytes - body.size()) {
        too_large = true;
        return false;
      }
      body.append(chunk);
      return true;
    };
    auto answer = fetch_update_resource(*transport_, endpoint, fetch);
    // A placeholder that every branch below replaces.
    tasks_core::Result<ReleaseManifest> manifest = CoreError::invalid("");
    // too_large is tested first, so the size is reported as the reason whatever the fetch itself
    // answered.
    if (too_large) {
      manifest = CoreError::invalid("the release manifest is too large");
    } else if (!answer.ok()) {
      manifest = std::move(answer).error();
    } else {
      manifest = read_release_manifest(body, options_.platform);
    }
    if (manifest.ok()) {
      // Only a strictly greater version is offered. The comparison goes part by part as numbers,
      // so 1.10.0 beats 1.9.5.
      if (!(manifest->version > current_)) {
        offered_.reset();
        return std::optional<std::string>();
      }
      offered_ = *manifest;
      return std::optional<std::string>(manifest->version.text());
    }
    if (!causes.empty()) causes += "; ";
    causes += manifest.error().text;
  }
  if (causes.empty()) causes = "no update address is configured";
  return CoreError::invalid("Could not check for updates: " + causes);
}

// Checks in this order: the signature's format, the minisign check of the file against the key,
// one version named in the trusted comment, equality with the manifest's version, and being newer
// than the running one. The equality test makes a validly signed older package, offered under a
// newer manifest version, fail.
tasks_core::Status Updater::verify(const fs::path& file, const ReleaseManifest& release) const {
  auto signature = read_minisign_signature(release.signature);
  if (!signature.ok()) return std::move(signature).error();
  if (auto checked = verify_minisign_file(file, *signature, key_); !checked.ok()) return checked;
  const auto signed_version = trusted_comment_version(signature->trusted_comment);
  if (!signed_version) return CoreError::invalid("the update's signature names no version");
  if (*signed_version != release.version) {
    return CoreError::invalid("the update's signature is for version " + signed_version->text() + ", not " +
                              release.version.text());
  }
  if (!(*signed_version > current_)) {
    return CoreError::invalid("the update's signed version " + signed_version->text() + " is not newer than " +
                              current_.text());
  }
  return {};
}

tasks_core::Status Updater::download(const DownloadEventHandler& on_event) {
  std::lock_guard lock(mutex_);
  if (!offered_) return CoreError::invalid("There is no update to download");
  const ReleaseManifest release = *offered_;
  // The signature text is parsed before anything is fetched, so a malformed one fails without a
  // download.
  if (auto signature = read_minisign_signature(release.signature); !signature.ok()) return std::move(signature).error();

  std::error_code error;
  if (auto made = tasks_core::platform::create_private_folders(options_.download_folder); !made.ok()) {
    return CoreError::internal("The update folder could not be made: " + made.error().text);
  }
  const fs::path target = options_.download_folder / package_file_name(release.url, release.version);
  // The package is written under "<name>.part" and renamed only after it verifies, so an
  // unverified download never takes the package's name.
  fs::path partial = target;
  partial += ".part";

  std::ofstream out;
  bool write_failed = false;
  bool too_large = false;
  std::uint64_t received = 0;
  // The manifest's size when it gives one, else 512 MiB.
  const std::uint64_t limit = release.size.value_or(kMaxUnannouncedPackageBytes);
  UpdateFetch fetch;
  fetch.on_header = [&](const tasks_core::HttpHeaders& headers) {
    // Made empty and private first; the stream then writes into it and keeps its permissions.
    if (!tasks_core::platform::write_file_flushed(partial, "").ok()) {
      write_failed = true;
      return false;
    }
    // Opened only once a final 200 header has arrived, so a redirect or an error status leaves no
    // file; trunc empties any earlier .part.
    out.open(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
      write_failed = true;
      return false;
    }
    const std::optional<std::uint64_t> length = announced_length(headers);
    // An announced length above the limit ends the fetch before any body arrives. A smaller or
    // missing length is still enforced chunk by chunk.
    if (length && *length > limit) {
      too_large = true;
      return false;
    }
    on_event({{"kind", "started"}, {"contentLength", length ? nlohmann::ordered_json(*length) : nullptr}});
    return true;
  };
  fetch.on_chunk = [&](std::string_view chunk) {
    // received never exceeds limit, so limit - received cannot wrap. With limit 100 and received
    // 90, a 20-byte chunk is refused.
    if (chunk.size() > limit - received) {
      too_large = true;
      return false;
    }
    received += chunk.size();
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!out) {
      write_failed = true;
      return false;
    }
    on_event({{"kind", "progress"}, {"chunkLength", chunk.size()}});
    return true;
  };
  auto answer = fetch_update_resource(*package_transport_, release.url, fetch);
  // Closed before the checks so the bytes are flushed for verification, and a failure while
  // closing shows in out's state.
  out.close();
  // Size is checked first, then storage, then the transfer's own error, so the reported cause is
  // the one the callbacks recorded. Without a manifest size the text says 512 MiB.
  if (too_large) {
    remove_quietly(partial);
    return CoreError::invalid(
        release.size
            ? "The update is larger than its release says (" + std::to_string(limit) + " bytes); it was not kept"
            : "The update is larger than " + std::to_string(limit >> 20) + " MiB; it was not kept");
  }
  // !out after a successful answer catches a write that failed only while flushing at close.
  if (write_failed || (answer.ok() && !out)) {
    remove_quietly(partial);
    return CoreError::internal("The update could not be stored in " + options_.download_folder.string());
  }
  if (!answer.ok()) {
    remove_quietly(partial);
    return std::move(answer).error();
  }
  // Verifies the bytes as stored on disk, not as they arrived.
  if (auto checked = verify(partial, release); !checked.ok()) {
    remove_quietly(partial);
    return checked;
  }
  // On POSIX, a file that already has the target name is replaced.
  fs::rename(partial, target, error);
  if (error) {
    remove_quietly(partial);
    return CoreError::internal("The update could not be stored: " + error.message());
  }
  // downloaded_ and downloaded_release_ are set together here and cleared together in install.
  downloaded_ = target;
  downloaded_release_ = release;
  on_event({{"kind", "finished"}});
  return {};
}

// The stored package is verified again before it is opened. A file that no longer verifies is
// deleted and forgotten, so a later install answers that there is no downloaded update.
tasks_core::Status Updater::install() {
  std::lock_guard lock(mutex_);
  if (!downloaded_ || !downloaded_release_) return CoreError::invalid("There is no downloaded update to install");
  if (auto checked = verify(*downloaded_, *downloaded_release_); !checked.ok()) {
    remove_quietly(*downloaded_);
    downloaded_.reset();
    downloaded_release_.reset();
    return checked;
  }
  // The installer's status is answered as it is. After a failed open the download stays recorded
  // and can be installed again.
  return installer_->open_package(*downloaded_);
}

// Read under the lock because download may be setting it on another thread.
std::optional<fs::path> Updater::downloaded_package() const {
  std::lock_guard lock(mutex_);
  return downloaded_;
}

}  // namespace quorvel
