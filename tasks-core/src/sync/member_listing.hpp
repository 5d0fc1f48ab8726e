// Reading a collection's member listing (PROPFIND Depth 1): which members are calendar objects, what their content type says they hold, and the memory of objects a download showed to be no tasks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dav/xml.hpp"
#include "url/url.hpp"

namespace tasks_core {

// What a member's content type says it holds. Unknown is the usual answer of servers that do not
// name the component: only a download tells.
enum class MemberKind : std::uint8_t { Task, NotTask, Unknown };

// One member of a collection as listed.
struct ListedMember {
  std::string href;  // reduced by href_path
  std::optional<std::string> etag;
  MemberKind kind = MemberKind::Unknown;

  bool operator==(const ListedMember&) const = default;
};

// What a Content-Type value says: Task for a component parameter VTODO, NotTask for any other
// component parameter, Unknown without one (or without a value). Names and values compare without
// regard to ASCII case; the value may be quoted.
MemberKind member_kind(std::optional<std::string_view> content_type);

// The members of a collection in the server's order, leaving out failed responses, the collection
// itself (by href_key against `collection`'s path) and collections within it. None when the answer
// cannot serve as a listing: some member without an entity tag.
std::optional<std::vector<ListedMember>> member_listing(const std::vector<MultistatusResponse>& responses,
                                                        const Url& collection);

// True when the iCalendar text holds a VTODO component: a line "BEGIN:VTODO" (any case, white
// space around it allowed).
bool holds_vtodo(std::string_view ics);

// Objects of task lists that a download showed to hold no task (the events of a collection that
// holds both), by list id: task key -> the entity tag they had then. Such an object is not
// downloaded again while it keeps that tag. Kept for the session only; reached only under the
// synchronisation lock.
struct ForeignObjects {
  std::map<std::string, std::unordered_map<std::string, std::string>> by_list;
  // The same for objects whose answer alone was larger than an answer may be: under an unchanged
  // tag it is the same huge object, and asking again would cost the server that answer each time.
  std::map<std::string, std::unordered_map<std::string, std::string>> oversized_by_list;
};

}  // namespace tasks_core
