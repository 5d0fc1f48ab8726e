// Hostile answers during a synchronisation and a sign-in: compressed bombs, a body that never ends,
// one huge property, one huge object among many, addresses on another origin. Each ends with a message that names its cause,
// within a small, fixed peak of memory, and sends the credentials nowhere but the account's origin.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "dav/discovery.hpp"
#include "dav/requests.hpp"
#include "fake_caldav_site.hpp"
#include "ical/ical.hpp"
#include "peak_memory.hpp"
#include "scripted_http_server.hpp"
#include "sync/paced_download.hpp"

using namespace tasks_core;
using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
// The most memory a hostile answer may cost the client at its peak.
constexpr std::size_t kPeakAllowance = 64 * kMiB;
// How far each bomb would expand: far beyond anything the client keeps.
constexpr std::size_t kBombMiB = 1024;

// `mebibytes` MiB of zero bytes, compressed by zlib (`window_bits` picks the zlib or the gzip
// format). One MiB is compressed with a full flush, which leaves the compressor as it was, so that
// block repeats as it is; the body stops there, without the format's closing check, which no
// client reading within its limit ever reaches.
std::string zeros_compressed(int window_bits, std::size_t mebibytes) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, window_bits, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string zeros(kMiB, '\0');
  const auto block = [&] {
    std::string out(deflateBound(&z, zeros.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  std::string body = block();
  const std::string again = block();
  for (std::size_t i = 1; i < mebibytes; ++i) body += again;
  deflateEnd(&z);
  return body;
}

// A whole gzip stream of `data`.
std::string gzipped(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// A zstd frame of `mebibytes` MiB of zero bytes in run-length blocks of 128 KiB (four bytes each).
std::string zstd_zeros(std::size_t mebibytes) {
  std::string frame = "\x28\xB5\x2F\xFD";  // the magic number
  frame += '\x00';                         // no content size, no checksum, no dictionary
  frame += '\x38';                         // a window of 128 KiB
  const std::size_t blocks = mebibytes * 8;
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::uint32_t header = (i + 1 == blocks ? 1U : 0U) | (1U << 1) | (std::uint32_t{128 * 1024} << 3);
    frame += static_cast<char>(header & 0xFF);
    frame += static_cast<char>((header >> 8) & 0xFF);
    frame += static_cast<char>((header >> 16) & 0xFF);
    frame += '\0';  // the byte repeated
  }
  return frame;
}

ScriptedReply compressed_reply(std::string coding, std::string body) {
  return ScriptedReply::answer(207, {{"Content-Type", "application/xml"}, {"Content-Encoding", std::move(coding)}},
                               std::move(body));
}

// A multiget answer whose first object has a SUMMARY of `summary_bytes`, followed by a small one.
ScriptedReply huge_summary_reply(std::size_t summary_bytes) {
  const auto object = [](const std::string& uid, const std::string& summary) {
    return test::response_xml("/cal/" + uid + ".ics",
                              "<d:getetag>\"1\"</d:getetag><cal:calendar-data>BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:" +
                                  uid + "\r\nSUMMARY:" + summary +
                                  "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
                                  "</cal:calendar-data>");
  };
  return test::multistatus_reply(
      test::multistatus_xml(object("big", std::string(summary_bytes, 'x')) + object("small", "Buy milk")));
}

// What one shape cost the client, measured in a child process.
test::ChildCost measure(const std::function<std::string()>& work) {
  const std::optional<test::ChildCost> cost = test::child_cost(work);
  EXPECT_TRUE(cost.has_value());
  return cost.value_or(test::ChildCost{});
}

void report(const std::string& shape, const test::ChildCost& m) {
  std::printf("  | %-34s | %6.1f MiB | %6.3f s | %s\n", shape.c_str(), static_cast<double>(m.peak) / kMiB,
              m.cpu_seconds, m.answer.substr(0, 160).c_str());
}

Url url_of(const std::string& text) { return Url::parse(text).value(); }

std::shared_ptr<DavClient> client_for(const std::string& base) {
  auto client = build_http_client(url_of(base), Credentials{"alice", "secret"}, false);
  EXPECT_TRUE(client.ok());
  return client.ok() ? client.value() : nullptr;
}

// The message of a multiget of the collection /cal/: the failure, or each object as it reads.
std::string multiget_outcome(const std::string& origin) {
  auto client = client_for(origin + "/");
  auto fetched = fetch_objects(*client, url_of(origin + "/cal/"), {"/cal/big.ics", "/cal/small.ics"});
  if (!fetched.ok()) return core_error_message(fetched.error());
  std::string out;
  for (const FetchedObject& object : *fetched) {
    auto read = parse_ical(object.ics);
    out += object.href + ": " + (read.ok() ? "read" : core_error_message(read.error())) + "; ";
  }
  return out;
}

const std::string kTooLarge = "Unexpected server response: the answer's body is larger than 33554432 bytes";

// A collection /cal/ of 100 task objects /cal/t0.ics ... /cal/t99.ics whose SUMMARY is
// `summary_bytes` long, and `huge_summary_bytes` for the objects of `huge`. It answers multigets, a
// GET of one object, and a member listing that holds the data of the huge objects (as no server
// should). Each huge object is written once: a busy machine copying tens of megabytes for every
// answer would take seconds for each.
class HundredObjects {
 public:
  HundredObjects(std::size_t summary_bytes, const std::set<std::string>& huge, std::size_t huge_summary_bytes)
      : summary_bytes_(summary_bytes), huge_summary_bytes_(huge_summary_bytes) {
    for (const std::string& href : huge) huge_[href] = response(href, huge_summary_bytes);
  }

  ScriptedReply answer(const ServedRequest& request) const {
    if (request.method == "GET") {
      const bool huge = huge_.count(request.target) != 0;
      return ScriptedReply::answer(200, {{"ETag", "\"1\""}},
                                   text(request.target, huge ? huge_summary_bytes_ : summary_bytes_));
    }
    std::vector<std::string> hrefs;
    if (request.method == "REPORT") {
      for (std::size_t at = 0; (at = request.body.find("<d:href>", at)) != std::string::npos;) {
        const std::size_t end = request.body.find("</d:href>", at);
        hrefs.push_back(request.body.substr(at + 8, end - at - 8));
        at = end;
      }
    } else {
      for (const auto& [href, part] : huge_) hrefs.push_back(href);
    }
    std::size_t size = 1024;
    for (const std::string& href : hrefs) {
      auto huge = huge_.find(href);
      size += huge != huge_.end() ? huge->second.size() : summary_bytes_ + 512;
    }
    std::string body = test::multistatus_xml("");
    const std::string tail = "</d:multistatus>";
    body.resize(body.size() - tail.size());
    body.reserve(size);
    for (const std::string& href : hrefs) {
      auto huge = huge_.find(href);
      body += huge != huge_.end() ? huge->second : response(href, summary_bytes_);
    }
    body += tail;
    return test::multistatus_reply(std::move(body));
  }

 private:
  static std::string text(const std::string& href, std::size_t summary_bytes) {
    return "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:" + href + "\r\nSUMMARY:" + std::string(summary_bytes, 'x') +
           "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  }
  static std::string response(const std::string& href, std::size_t summary_bytes) {
    return test::response_xml(
        href, "<d:getetag>\"1\"</d:getetag><cal:calendar-data>" + text(href, summary_bytes) + "</cal:calendar-data>");
  }

  std::size_t summary_bytes_;
  std::size_t huge_summary_bytes_;
  std::map<std::string, std::string> huge_;  // href -> its response in a multistatus
};

std::vector<std::string> hundred_hrefs() {
  std::vector<std::string> hrefs;
  for (int i = 0; i < 100; ++i) hrefs.push_back("/cal/t" + std::to_string(i) + ".ics");
  return hrefs;
}

}  // namespace

TEST(HostileAnswersTest, EachShapeEndsWithinItsAllowanceAndSaysWhy) {
  struct Shape {
    std::string name;
    ScriptedReply reply;
    std::string expected;
  };
  const std::string gzip_bomb = zeros_compressed(16 + 15, kBombMiB);
  const std::vector<Shape> shapes = {
      {"gzip, 1 GiB of zeros", compressed_reply("gzip", gzip_bomb), kTooLarge},
      {"deflate, 1 GiB of zeros", compressed_reply("deflate", zeros_compressed(15, kBombMiB)), kTooLarge},
      {"zstd, 1 GiB of zeros", compressed_reply("zstd", zstd_zeros(kBombMiB)), kTooLarge},
      {"two gzip layers, 1 GiB of zeros", compressed_reply("gzip, gzip", gzipped(gzip_bomb)), kTooLarge},
      {"chunked body without end", ScriptedReply::with(ScriptedReply::Action::Endless, std::string(64 * 1024, 'x')),
       kTooLarge},
      {"60 MB SUMMARY", huge_summary_reply(60'000'000), kTooLarge},
      {"4 MB SUMMARY", huge_summary_reply(4'000'000),
       "/cal/big.ics: invalid iCalendar data: the property SUMMARY is longer than 1048576 bytes; /cal/small.ics: "
       "read; "},
  };
  std::printf("  | shape | peak memory | CPU | message\n");
  for (const Shape& shape : shapes) {
    ScriptedReply reply = shape.reply;
    reply.status = 207;
    ScriptedHttpServer server([&](const ServedRequest&) { return reply; });
    const test::ChildCost m = measure([&] { return multiget_outcome(server.origin()); });
    report(shape.name, m);
    EXPECT_EQ(m.answer, shape.expected) << shape.name;
    EXPECT_LE(m.peak, kPeakAllowance) << shape.name;
  }
}

// One object past what an answer may hold costs the other objects of its multiget nothing: the
// multiget is asked for again in halves until that object stands alone, and only it is set aside.
// A request for that object alone (a GET, a listing) fails with the size as its reason. Each ends
// within the memory allowance and a bounded number of requests.
TEST(HostileAnswersTest, AHugeObjectIsSetAsideAndTheRestOfItsMultigetArrives) {
  struct Shape {
    std::string name;
    std::size_t summary_bytes;
    std::set<std::string> huge;
    std::function<std::string(const DavClient&, const Url&)> run;
    std::string expected;
    std::size_t most_requests;
    std::size_t peak_allowance = kPeakAllowance;
  };
  const auto multiget = [](const DavClient& client, const Url& collection) {
    std::vector<std::string> oversized;
    auto fetched = fetch_objects_paced(client, collection, hundred_hrefs(), 100, MultigetPacing{}, {}, &oversized);
    if (!fetched.ok()) return core_error_message(fetched.error());
    std::size_t read = 0;
    for (const FetchedObject& object : *fetched) read += parse_ical(object.ics).ok() ? 1 : 0;
    std::string out = std::to_string(fetched->size()) + " objects, " + std::to_string(read) + " read; too large:";
    for (const std::string& href : oversized) out += " " + href;
    return out;
  };
  const auto get = [](const DavClient& client, const Url& collection) {
    auto fetched = get_object(client, collection.resolve("t7.ics").value());
    return fetched.ok() ? std::string("read") : core_error_message(fetched.error());
  };
  const auto listing = [](const DavClient& client, const Url& collection) {
    auto listed = list_member_tags(client, collection);
    return listed.ok() ? std::string("listed") : core_error_message(listed.error());
  };
  const std::size_t huge = 60'000'000;
  const std::vector<Shape> shapes = {
      {"multiget of 100, one 60 MB SUMMARY",
       20,
       {"/cal/t42.ics"},
       multiget,
       "99 objects, 99 read; too large: /cal/t42.ics",
       15},
      {"multiget of 100, two 60 MB SUMMARYs",
       20,
       {"/cal/t3.ics", "/cal/t70.ics"},
       multiget,
       "98 objects, 98 read; too large: /cal/t3.ics /cal/t70.ics",
       29},
      // No object is too large, but all of them are: they arrive in halves, and what they keep, 34 MB,
      // comes on top of the allowance.
      {"multiget of 100 objects of 340 KB",
       340'000,
       {},
       multiget,
       "100 objects, 100 read; too large:",
       3,
       kPeakAllowance + 34 * kMiB},
      {"GET of one 60 MB SUMMARY", 20, {"/cal/t7.ics"}, get, kTooLarge, 1},
      {"listing with a 60 MB SUMMARY", 20, {"/cal/t7.ics"}, listing, kTooLarge, 1},
  };
  std::printf("  | shape | peak memory | CPU | message\n");
  for (const Shape& shape : shapes) {
    const HundredObjects site(shape.summary_bytes, shape.huge, huge);
    ScriptedHttpServer server([&](const ServedRequest& r) { return site.answer(r); });
    const test::ChildCost m =
        measure([&] { return shape.run(*client_for(server.origin() + "/"), url_of(server.url("/cal/"))); });
    report(shape.name, m);
    EXPECT_EQ(m.answer, shape.expected) << shape.name;
    EXPECT_LE(m.peak, shape.peak_allowance) << shape.name;
    EXPECT_LE(server.requests().size(), shape.most_requests) << shape.name;
  }
}

TEST(HostileAnswersTest, CredentialsGoToNoOtherOriginAndTheRefusalNamesTheAddress) {
  // The account's server asks for Digest; the other one (another port) for Basic, which would carry
  // the password in clear.
  ScriptedHttpServer other([](const ServedRequest&) {
    return ScriptedReply::answer(401, {{"WWW-Authenticate", "Basic realm=\"other\""}});
  });
  const std::string home = other.url("/calendars/alice/");
  ScriptedHttpServer account([&](const ServedRequest& r) {
    if (!r.has_header("Authorization")) {
      return ScriptedReply::answer(401, {{"WWW-Authenticate", "Digest realm=\"r\", nonce=\"n\", qop=\"auth\""}});
    }
    if (r.target == "/principals/alice/") return test::home_reply("/principals/alice/", home);
    if (r.target == "/moved/") return ScriptedReply::redirect(307, home);
    return test::principal_reply("/principals/alice/");
  });
  const std::string refusal = "Unexpected server response: The server sent the sign-in to another address, " + home +
                              ". The password is sent only to " + account.origin() +
                              ", the address signed in to; if that other address is your server, sign in with it.";
  struct Case {
    std::string name;
    std::function<std::string(const DavClient&)> run;
  };
  const std::vector<Case> cases = {
      {"calendar home on another port",
       [&](const DavClient& client) {
         auto principal = discover_principal(client, discovery_candidates(url_of(account.url("/"))));
         if (!principal.ok()) return core_error_message(principal.error());
         auto found = discover_calendar_home(client, *principal);
         return found.ok() ? found->href() : core_error_message(found.error());
       }},
      {"redirect to another port",
       [&](const DavClient& client) {
         auto found = discover_principal(client, {url_of(account.url("/moved/"))});
         return found.ok() ? found->href() : core_error_message(found.error());
       }},
  };
  for (const Case& c : cases) {
    other.clear_requests();
    const test::ChildCost m = measure([&] { return c.run(*client_for(account.url("/"))); });
    report(c.name, m);
    EXPECT_EQ(m.answer, refusal) << c.name;
    EXPECT_LE(m.peak, kPeakAllowance) << c.name;
    for (const ServedRequest& r : other.requests()) EXPECT_FALSE(r.has_header("Authorization")) << c.name;
  }
}
