// Reading a collection's member listing: content types, which members count, and when the answer
// cannot serve as a listing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sync/member_listing.hpp"

using namespace tasks_core;

namespace {

// The component parameter decides the kind. Its name and value match in any case, with or without
// spaces or quotes around the value: VTODO gives Task, and any other component gives NotTask. A
// type with no component parameter, or no content type at all, gives Unknown.
TEST(MemberKind, ReadsTheComponentParameter) {
  struct Row {
    std::optional<std::string_view> type;
    MemberKind kind;
  };
  const Row rows[] = {
      {"text/calendar; charset=utf-8; component=vtodo", MemberKind::Task},
      {"text/calendar;charset=utf-8;component=VTODO", MemberKind::Task},
      {"text/calendar; Component=\"VTodo\"", MemberKind::Task},
      {"text/calendar; charset=utf-8; component=vevent", MemberKind::NotTask},
      {"text/calendar;component=VJOURNAL", MemberKind::NotTask},
      {"text/calendar; charset=utf-8", MemberKind::Unknown},
      {"text/calendar", MemberKind::Unknown},
      {"application/octet-stream", MemberKind::Unknown},
      {std::nullopt, MemberKind::Unknown},
  };
  for (const Row& row : rows) EXPECT_EQ(member_kind(row.type), row.kind) << row.type.value_or("(none)");
}

// Only a line that begins BEGIN:VTODO counts, in any case and with either CRLF or bare LF endings.
// The same text inside a SUMMARY value does not count, and empty text holds no task.
TEST(HoldsVtodo, LooksForTheBeginLineInAnyCase) {
  EXPECT_TRUE(holds_vtodo("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"));
  EXPECT_TRUE(holds_vtodo("begin:vtodo\nend:vtodo"));
  EXPECT_FALSE(
      holds_vtodo("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:BEGIN:VTODO\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
  EXPECT_FALSE(holds_vtodo(""));
}

// One multistatus response: a resourcetype that holds collection when asked, an etag only when
// given, a content type, and an optional status.
MultistatusResponse member(const std::string& href, std::optional<std::string> etag, const std::string& type,
                           bool collection = false, std::optional<std::uint16_t> status = std::nullopt) {
  MultistatusResponse response;
  response.href = href;
  response.status = status;
  Element resourcetype(std::string(kDavNamespace), "resourcetype");
  if (collection) resourcetype.children.emplace_back(std::string(kDavNamespace), "collection");
  response.props.push_back(resourcetype);
  if (etag) {
    Element tag(std::string(kDavNamespace), "getetag");
    tag.text = *etag;
    response.props.push_back(tag);
  }
  Element content(std::string(kDavNamespace), "getcontenttype");
  content.text = type;
  response.props.push_back(content);
  return response;
}

// Both collections are left out, the one written without its slash included, and so is the member
// answered with 404. The absolute href comes back as its path, and the other members keep their
// order, etag and kind.
TEST(MemberListing, KeepsTheObjectsInOrderWithTheirKinds) {
  const Url collection = Url::parse("http://h/cal/alice/work/").value();
  const std::vector<MultistatusResponse> responses = {
      member("/cal/alice/work", "\"c\"", "", true),
      member("http://h/cal/alice/work/a.ics", "\"1\"", "text/calendar; component=VTODO"),
      member("/cal/alice/work/sub/", "\"s\"", "", true),
      member("/cal/alice/work/gone.ics", "\"g\"", "text/calendar", false, 404),
      member("/cal/alice/work/e.ics", "\"2\"", "text/calendar; component=VEVENT"),
      member("/cal/alice/work/u.ics", "\"3\"", "text/calendar"),
  };
  const auto listed = member_listing(responses, collection);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed, (std::vector<ListedMember>{{"/cal/alice/work/a.ics", "\"1\"", MemberKind::Task},
                                                {"/cal/alice/work/e.ics", "\"2\"", MemberKind::NotTask},
                                                {"/cal/alice/work/u.ics", "\"3\"", MemberKind::Unknown}}));
}

// A member without an etag that is not a collection makes the whole answer give no listing. A
// collection without one is simply skipped, which leaves an empty listing.
TEST(MemberListing, AnObjectWithoutAnEntityTagMakesTheAnswerUnfitForAListing) {
  const Url collection = Url::parse("http://h/cal/alice/work/").value();
  EXPECT_FALSE(member_listing({member("/cal/alice/work/a.ics", std::nullopt, "text/calendar")}, collection));
  EXPECT_EQ(member_listing({member("/cal/alice/work/", std::nullopt, "", true)}, collection),
            std::vector<ListedMember>{});
}

}  // namespace
