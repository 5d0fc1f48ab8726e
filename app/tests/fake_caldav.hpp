// A small CalDAV server in memory on the scripted loopback server: calendars with ctags, objects
// with entity tags, the collection listing, the member listing of a calendar (PROPFIND Depth 1,
// content types naming the component or not), entity-tag and multiget REPORTs, the full query
// (also by UID, VTODO objects only), GET of one object, and PUT/DELETE under preconditions. A test may answer any request
// itself first (a failure, a delay).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dav/client.hpp"
#include "scripted_http_server.hpp"
#include "session/connection.hpp"
#include "text/text.hpp"

namespace quorvel::test {

using tasks_core::test::ScriptedHttpServer;
using tasks_core::test::ScriptedReply;
using tasks_core::test::ServedRequest;

// Minimal iCalendar text with one VTODO and CRLF line ends. The fake's REPORTs find it by the
// "UID:<uid>\r\n" line and the BEGIN:VTODO marker, so both must stay exactly as written.
inline std::string vtodo_text(const std::string& uid, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//Tests//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

// The same shape with a VEVENT. It has no BEGIN:VTODO, so REPORT queries skip it, while member
// listings, multigets and GET still return it.
inline std::string vevent_text(const std::string& uid, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//Tests//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260105T090000Z\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// All calendar state sits under one mutex shared by the test's calls and the server's request
// handler. Each public method that touches the state takes the lock, while the private helpers
// expect the caller to hold it.
class FakeCalDav {
 public:
  // Every calendar path is this prefix plus a name and a slash, and a PROPFIND on exactly this
  // target lists the home.
  static constexpr const char* kHome = "/cal/alice/";

  struct Object {
    std::string ics;
    // Kept with its quotes, such as "e3" written in quotes, and compared byte for byte against
    // If-Match.
    std::string etag;
  };
  struct Calendar {
    std::string name;
    // Starts at 1 and rises by one on each store, removal, successful DELETE or touch in the
    // calendar.
    std::uint64_t ctag = 1;
    // Keys are full paths such as /cal/alice/work/a.ics; calendar_of finds the owning calendar
    // from everything up to the last slash.
    std::map<std::string, Object> objects;  // by object path
  };

  // Answers a request before the fake does; none lets the fake answer.
  using Override = std::function<std::optional<ScriptedReply>(const ServedRequest&)>;

  // The server calls handle for every request, which is why server_ must be constructed after the
  // state that handle reads.
  FakeCalDav() : server_([this](const ServedRequest& request) { return handle(request); }) {}

  // A connection to this server's calendar home (no credentials are asked for).
  std::shared_ptr<const Connection> connection(
      std::chrono::milliseconds time_limit = std::chrono::milliseconds(10000)) {
    auto home = tasks_core::Url::parse(server_.url(kHome));
    // The connect limit is fixed at two seconds, and time_limit bounds each whole request.
    tasks_core::HttpSettings settings;
    settings.connect_timeout = std::chrono::milliseconds(2000);
    settings.total_timeout = time_limit;
    auto client = tasks_core::build_http_client(*home, {"alice", "secret"}, false, settings);
    return std::make_shared<const Connection>(Connection{*client, *home});
  }

  // Creates a task calendar under the home: "/cal/alice/<name>/".
  std::string add_calendar(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Adding the same name twice keeps one calendar but lists its path twice in order_, so the
    // home listing repeats it. A new calendar starts with ctag 1.
    const std::string path = std::string(kHome) + name + "/";
    calendars_[path].name = name;
    order_.push_back(path);
    return path;
  }

  // Stores an object as another client would; answers its entity tag.
  std::string put(const std::string& path, const std::string& ics) {
    std::lock_guard lock(mutex_);
    // No precondition checks here: the object is stored or replaced unconditionally, with a fresh
    // etag and a ctag bump. The calendar part of the path must already exist.
    return store(path, ics);
  }
  void remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    Calendar* calendar = calendar_of(path);
    // The ctag rises only when an object was actually erased; an unknown calendar or path changes
    // nothing.
    if (calendar != nullptr && calendar->objects.erase(path) != 0) ++calendar->ctag;
  }
  // Raises a calendar's ctag without changing its objects.
  void touch(const std::string& calendar_path) {
    std::lock_guard lock(mutex_);
    // operator[] creates a missing calendar without adding it to order_, so the home listing never
    // shows one made this way. object_count below behaves the same.
    ++calendars_[calendar_path].ctag;
  }
  std::optional<Object> object(const std::string& path) {
    std::lock_guard lock(mutex_);
    Calendar* calendar = calendar_of(path);
    if (calendar == nullptr) return std::nullopt;
    auto it = calendar->objects.find(path);
    if (it == calendar->objects.end()) return std::nullopt;
    return it->second;
  }
  std::size_t object_count(const std::string& calendar_path) {
    std::lock_guard lock(mutex_);
    return calendars_[calendar_path].objects.size();
  }

  // Whether the member listing's content types name the component ("component=VTODO"), as some
  // servers do; by default they do not, as sabre/dav 1.8 does not.
  void name_components(bool named) {
    std::lock_guard lock(mutex_);
    name_components_ = named;
  }

  void set_override(Override handler) {
    std::lock_guard lock(mutex_);
    override_ = std::move(handler);
  }

  std::vector<ServedRequest> requests() const { return server_.requests(); }
  void clear_requests() { server_.clear_requests(); }
  ScriptedHttpServer& server() { return server_; }

  // What a request is, in short: "PUT /cal/alice/work/a.ics", "REPORT etags /cal/alice/work/", ...
  static std::string describe(const ServedRequest& request) {
    std::string kind = request.method;
    // The REPORT kind is read off the body: a multiget mention wins, then any mention of
    // calendar-data counts as a full query, else an etag-only query. For example, a calendar-query
    // asking for calendar-data on /cal/alice/work/ gives "REPORT all /cal/alice/work/".
    if (request.method == "REPORT") {
      if (request.body.find("calendar-multiget") != std::string::npos) {
        kind += " multiget";
      } else if (request.body.find("calendar-data") != std::string::npos) {
        kind += " all";
      } else {
        kind += " etags";
      }
    }
    return kind + " " + request.target;
  }

  // The UID a calendar-query filters on; "" for none.
  static std::string uid_asked_for(const std::string& body) {
    // Only this exact opening tag is recognised; other spacing, namespace prefixes or collations
    // give "". The UID runs to the next '<', or to the end of the body when none follows.
    const std::string open = "<c:text-match collation=\"i;octet\">";
    const std::size_t at = body.find(open);
    if (at == std::string::npos) return "";
    const std::size_t start = at + open.size();
    return body.substr(start, body.find('<', start) - start);
  }

  // The hrefs a multiget asked for, in order.
  static std::vector<std::string> multiget_hrefs(const std::string& body) {
    std::vector<std::string> hrefs;
    std::size_t at = 0;
    // end is the closing tag, so the next search starts after this href; the 8 skipped is the
    // length of "<d:href>". An unclosed href takes the rest of the body and ends the loop, since a
    // search from npos finds nothing.
    while ((at = body.find("<d:href>", at)) != std::string::npos) {
      const std::size_t start = at + 8;
      const std::size_t end = body.find("</d:href>", start);
      hrefs.push_back(body.substr(start, end - start));
      at = end;
    }
    return hrefs;
  }

 private:
  Calendar* calendar_of(const std::string& object_path) {
    // For a calendar path with its trailing slash, the prefix is the whole path, so the calendar
    // itself is found. With no slash, rfind gives npos and npos + 1 wraps to 0, so the empty key
    // is looked up.
    const auto slash = object_path.rfind('/');
    auto it = calendars_.find(object_path.substr(0, slash + 1));
    return it == calendars_.end() ? nullptr : &it->second;
  }

  // The caller must hold the lock and name a path inside a known calendar.
  std::string store(const std::string& path, const std::string& ics) {
    Calendar* calendar = calendar_of(path);
    // One counter serves all calendars, so every store, even of unchanged text, gets a new tag:
    // "e1", "e2", and so on, quotes included.
    const std::string etag = "\"e" + std::to_string(++next_etag_) + "\"";
    calendar->objects[path] = Object{ics, etag};
    ++calendar->ctag;
    return etag;
  }

  // A plain substring test, so an object counts as a task when any line begins a VTODO, even
  // beside other components.
  static bool is_task(const std::string& ics) { return ics.find("BEGIN:VTODO") != std::string::npos; }

  // Only &, < and > are escaped, which is enough for element text; quotes pass through unchanged.
  static std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '&') {
        out += "&amp;";
      } else if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else {
        out += c;
      }
    }
    return out;
  }

  // Wraps the response elements in a 207 body that declares the d:, c: and cs: prefixes every
  // response string here uses.
  static ScriptedReply multistatus(const std::string& responses) {
    return ScriptedReply::answer(
        207, {{"Content-Type", "application/xml; charset=utf-8"}},
        "<?xml version=\"1.0\"?>\n<d:multistatus xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:caldav\" xmlns:cs=\"http://calendarserver.org/ns/\">" +
            responses + "</d:multistatus>");
  }

  // The href goes in as given, while the etag and, when asked for, the calendar text are escaped.
  static std::string object_response(const std::string& path, const Object& object, bool with_data) {
    std::string props = "<d:getetag>" + escape(object.etag) + "</d:getetag>";
    if (with_data) props += "<c:calendar-data>" + escape(object.ics) + "</c:calendar-data>";
    return "<d:response><d:href>" + path + "</d:href><d:propstat><d:prop>" + props +
           "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
  }

  ScriptedReply handle(const ServedRequest& request) {
    // The override is copied under the lock and run outside it, so it may block or call the fake's
    // own locking methods without deadlocking.
    Override first;
    {
      std::lock_guard lock(mutex_);
      first = override_;
    }
    if (first) {
      // An override that answers nullopt falls through to the fake's own handling.
      if (auto reply = first(request)) return *reply;
    }
    std::lock_guard lock(mutex_);
    const std::string& path = request.target;
    if (request.method == "PROPFIND" && path == kHome) {
      // The home listing is the home itself, then each calendar in creation order with its name,
      // current ctag and a VTODO-only component set.
      std::string responses = "<d:response><d:href>" + std::string(kHome) +
                              "</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype>"
                              "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
      for (const std::string& calendar_path : order_) {
        const Calendar& calendar = calendars_[calendar_path];
        responses += "<d:response><d:href>" + calendar_path +
                     "</d:href><d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/></d:resourcetype>"
                     "<d:displayname>" +
                     calendar.name + "</d:displayname><cs:getctag>" + std::to_string(calendar.ctag) +
                     "</cs:getctag><c:supported-calendar-component-set><c:comp name=\"VTODO\"/>"
                     "</c:supported-calendar-component-set></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                     "</d:propstat></d:response>";
      }
      return multistatus(responses);
    }
    if (request.method == "PROPFIND" && calendars_.count(path) != 0) {
      // A PROPFIND on a calendar lists the calendar, then every object sorted by path, tasks and
      // events alike, with its etag and content type.
      std::string responses = "<d:response><d:href>" + path +
                              "</d:href><d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/>"
                              "</d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                              "</d:response>";
      for (const auto& [object_path, object] : calendars_[path].objects) {
        std::string type = "text/calendar; charset=utf-8";
        if (name_components_) type += is_task(object.ics) ? "; component=vtodo" : "; component=vevent";
        responses += "<d:response><d:href>" + object_path +
                     "</d:href><d:propstat><d:prop><d:resourcetype/>"
                     "<d:getetag>" +
                     escape(object.etag) + "</d:getetag><d:getcontenttype>" + type +
                     "</d:getcontenttype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
      }
      return multistatus(responses);
    }
    if (request.method == "REPORT") {
      auto it = calendars_.find(path);
      // A REPORT on any path that is not a calendar answers 404.
      if (it == calendars_.end()) return ScriptedReply::answer(404);
      std::string responses;
      if (request.body.find("calendar-multiget") != std::string::npos) {
        // Each requested href is answered in request order, with a 404 status for hrefs the
        // calendar lacks. Unlike the queries below, events are returned here too.
        for (const std::string& href : multiget_hrefs(request.body)) {
          auto object = it->second.objects.find(href);
          if (object == it->second.objects.end()) {
            responses +=
                "<d:response><d:href>" + href + "</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
          } else {
            responses += object_response(href, object->second, true);
          }
        }
      } else {
        // The object text is included only when the body mentions calendar-data. A UID filter
        // matches the exact "UID:<uid>\r\n" line.
        const bool with_data = request.body.find("calendar-data") != std::string::npos;
        const std::string uid = uid_asked_for(request.body);
        for (const auto& [object_path, object] : it->second.objects) {
          if (!uid.empty() && object.ics.find("UID:" + uid + "\r\n") == std::string::npos) continue;
          if (!is_task(object.ics)) continue;  // the queries filter on VTODO
          responses += object_response(object_path, object, with_data);
        }
      }
      return multistatus(responses);
    }
    if (request.method == "GET") {
      Calendar* calendar = calendar_of(path);
      if (calendar == nullptr) return ScriptedReply::answer(404);
      auto object = calendar->objects.find(path);
      if (object == calendar->objects.end()) return ScriptedReply::answer(404);
      return ScriptedReply::answer(200, {{"ETag", object->second.etag}, {"Content-Type", "text/calendar"}},
                                   object->second.ics);
    }
    if (request.method == "PUT" || request.method == "DELETE") {
      Calendar* calendar = calendar_of(path);
      if (calendar == nullptr) return ScriptedReply::answer(404);
      auto existing = calendar->objects.find(path);
      const bool exists = existing != calendar->objects.end();
      // If-Match must equal the stored tag exactly, quotes included, while an If-None-Match header
      // of any value refuses an existing object with 412.
      if (auto if_match = request.header("If-Match")) {
        if (!exists || existing->second.etag != *if_match) return ScriptedReply::answer(412);
      }
      if (request.header("If-None-Match") && exists) return ScriptedReply::answer(412);
      // Preconditions come first, so a DELETE with If-Match on a missing object answers 412 rather
      // than 404.
      if (request.method == "DELETE") {
        if (!exists) return ScriptedReply::answer(404);
        calendar->objects.erase(existing);
        ++calendar->ctag;
        return ScriptedReply::answer(204);
      }
      const std::string etag = store(path, request.body);
      // A new object answers 201 and a replaced one 204, and both carry the new etag.
      return ScriptedReply::answer(exists ? 204 : 201, {{"ETag", etag}});
    }
    // Any other method, or a PROPFIND on a path that is neither the home nor a calendar, answers
    // 405.
    return ScriptedReply::answer(405);
  }

  std::mutex mutex_;
  bool name_components_ = false;
  std::map<std::string, Calendar> calendars_;
  // Creation order of the calendars for the home listing; calendars_ by itself is sorted by path.
  std::vector<std::string> order_;
  std::uint64_t next_etag_ = 0;
  Override override_;
  ScriptedHttpServer server_;  // last: stops before the state it serves goes
};

}  // namespace quorvel::test
