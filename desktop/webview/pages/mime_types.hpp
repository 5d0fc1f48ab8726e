// The MIME type each embedded asset is served with, chosen by the file's extension when the program is built.
#pragma once

#include <optional>
#include <string_view>

namespace quorvel {

// The type for a path by its extension (letter case ignored): "text/html", "text/javascript"
// (module scripts are refused under any other type), "text/css", "font/woff2", "image/svg+xml",
// "image/png". None for any other extension: the build refuses to embed such a file.
std::optional<std::string_view> mime_type_for(std::string_view path);

// The Content-Type header for a type: text types carry "; charset=utf-8".
std::string_view content_type_header(std::string_view mime_type);

}  // namespace quorvel
