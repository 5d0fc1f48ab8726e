// The task list commands: create, rename or recolour, and delete a list (a calendar collection).
// Each changes the server first, under the synchronisation lock, and the store only once the server
// has accepted; an id that names no list of the store is refused before any request.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "commands/command_context.hpp"
#include "store/changes.hpp"

namespace quorvel::commands {

inline constexpr std::string_view kBlankListNameMessage = "Give the list a name";
// A list name is shown in a sidebar and sent to the server with every listing: it stays short.
inline constexpr std::size_t kMaxListNameCharacters = 256;
inline constexpr std::string_view kLongListNameMessage = "A list name can have at most 256 characters";
inline constexpr std::string_view kListNameControlMessage = "A list name cannot contain control characters";
inline constexpr std::string_view kListsNotSignedInMessage = "You are not signed in";
inline constexpr std::string_view kListsOfflineMessage = "Lists can only be changed while connected to the server";
inline constexpr std::string_view kListRefusedMessage = "The server refused to change this list";
inline constexpr std::string_view kListGoneMessage = "This list no longer exists";

// What the user reads for a failed list request: the offline text for CoreError::Network, the
// error's own display text for every other kind.
std::string list_error_message(const tasks_core::CoreError& error);

Answer<tasks_core::ChangesText> create_list(const CommandContext& context, const std::string& name,
                                            const std::optional<std::string>& color);
Answer<tasks_core::ChangesText> update_list(const CommandContext& context, const std::string& id,
                                            const std::optional<std::string>& name,
                                            const std::optional<std::string>& color);
Answer<tasks_core::ChangesText> delete_list(const CommandContext& context, const std::string& id);

}  // namespace quorvel::commands
