// The notification icon: the product's 256 × 256 PNG image carried in the program, and its copy in the data folder.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace quorvel {

inline constexpr std::string_view kNotificationIconFileName = "notification-icon.png";

// The carried image's bytes.
std::span<const unsigned char> notification_icon_png();

// Leaves `data_dir`/notification-icon.png alone when its size equals the carried image's; else
// writes the image there, creating the folder. Failures are ignored: the notifier still names the
// path.
void ensure_notification_icon(const std::filesystem::path& data_dir);

}  // namespace quorvel
