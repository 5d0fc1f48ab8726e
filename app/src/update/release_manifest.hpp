// The release manifest (latest.json) the update endpoints serve, and release versions.
//
// {"version": "1.2.0", "notes": "…", "pub_date": "2026-12-01T00:00:00Z",
//  "platforms": {"linux-x86_64": {"url": "https://…/quorvel_1.2.0_amd64.deb",
//                                 "size": 48213004,
//                                 "signature": "<the text of the package's minisign signature file>"}}}
// The signature's trusted comment names the package's version as one of its space-separated words,
// "version:1.2.0".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quorvel {

// A release version: three dotted decimal numbers ("1.2.0").
struct ReleaseVersion {
  std::array<std::uint32_t, 3> parts{};

  auto operator<=>(const ReleaseVersion&) const = default;
  std::string text() const;
};

// None unless the text is exactly three dot-separated decimal numbers (no sign, no leading zero
// except "0", each at most nine digits).
std::optional<ReleaseVersion> read_release_version(std::string_view text);

// The manifest's key for this platform, such as "linux-x86_64".
std::string_view update_platform_key();

struct ReleaseManifest {
  ReleaseVersion version;
  std::string notes;
  std::string pub_date;
  std::string url;        // the package of this platform (https)
  std::string signature;  // the text of its minisign signature file
  // The package's length in bytes, where the manifest gives one ("size"): a download is never read
  // past it. Manifests without it stay valid; their downloads stop at kMaxUnannouncedPackageBytes.
  std::optional<std::uint64_t> size;
};

// The most a package whose manifest gives no size may take.
inline constexpr std::uint64_t kMaxUnannouncedPackageBytes = std::uint64_t{512} << 20;

// Reads a manifest; an error text when it is not JSON, lacks a field, has a version that does
// not read, has no entry for `platform`, names a package address that is not https, or gives a
// package size that is not a whole number of bytes.
tasks_core::Result<ReleaseManifest> read_release_manifest(std::string_view text, std::string_view platform);

// The version a trusted comment names ("version:1.2.0" as one of its words); none when it names
// none, or more than one.
std::optional<ReleaseVersion> trusted_comment_version(std::string_view trusted_comment);

}  // namespace quorvel
