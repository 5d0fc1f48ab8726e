// A small CalDAV site on the scripted loopback server: fixed answers by request path, and the
// multistatus bodies a Baikal server sends during sign-in and a first synchronisation.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "scripted_http_server.hpp"

namespace tasks_core::test {

inline ScriptedReply multistatus_reply(std::string body) {
  return ScriptedReply::answer(207, {{"Content-Type", "application/xml; charset=utf-8"}}, std::move(body));
}

inline std::string multistatus_xml(const std::string& responses) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<d:multistatus xmlns:d=\"DAV:\" xmlns:cal=\"urn:ietf:params:xml:ns:caldav\" "
         "xmlns:cs=\"http://calendarserver.org/ns/\" xmlns:x1=\"http://apple.com/ns/ical/\">" +
         responses + "</d:multistatus>";
}

inline std::string response_xml(const std::string& href, const std::string& props) {
  return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + props +
         "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

// A 207 whose one response names `principal` as the current user's principal.
inline ScriptedReply principal_reply(const std::string& principal) {
  return multistatus_reply(multistatus_xml(
      response_xml("/", "<d:current-user-principal><d:href>" + principal + "</d:href></d:current-user-principal>")));
}

// A 207 whose one response names `home` as the calendar home.
inline ScriptedReply home_reply(const std::string& principal, const std::string& home) {
  return multistatus_reply(multistatus_xml(
      response_xml(principal, "<cal:calendar-home-set><d:href>" + home + "</d:href></cal:calendar-home-set>")));
}

// A calendar home holding one task list `list` (a path) named `name`, with ctag `ctag`.
inline ScriptedReply calendars_reply(const std::string& home, const std::string& list, const std::string& name,
                                     const std::string& ctag) {
  return multistatus_reply(multistatus_xml(
      response_xml(home, "<d:resourcetype><d:collection/></d:resourcetype>") +
      response_xml(list, "<d:resourcetype><d:collection/><cal:calendar/></d:resourcetype><d:displayname>" + name +
                             "</d:displayname><cs:getctag>" + ctag +
                             "</cs:getctag><cal:supported-calendar-component-set><cal:comp name=\"VTODO\"/>"
                             "</cal:supported-calendar-component-set>")));
}

// A calendar-query answer with one VTODO object.
inline ScriptedReply objects_reply(const std::string& href, const std::string& uid, const std::string& summary) {
  const std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
                          "\r\nSUMMARY:" + summary + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  return multistatus_reply(multistatus_xml(
      response_xml(href, "<d:getetag>\"1\"</d:getetag><cal:calendar-data>" + ics + "</cal:calendar-data>")));
}

// Answers by request path (without the query); every other path answers 404. Thread safe.
class FakeCalDavSite {
 public:
  explicit FakeCalDavSite(bool tls = false)
      : replies_(std::make_shared<Replies>()),
        server_([replies = replies_](const ServedRequest& request) { return replies->answer(request); }, tls) {}

  void set(const std::string& path, ScriptedReply reply) {
    std::lock_guard lock(replies_->mutex);
    replies_->by_path[path] = std::move(reply);
  }

  std::string url(const std::string& path) const { return server_.url(path); }
  std::string origin() const { return server_.origin(); }
  ScriptedHttpServer& server() { return server_; }

  // The paths asked for, in order.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& request : server_.requests()) out.push_back(request.target.substr(0, request.target.find('?')));
    return out;
  }

 private:
  struct Replies {
    std::mutex mutex;
    std::map<std::string, ScriptedReply> by_path;

    ScriptedReply answer(const ServedRequest& request) {
      std::lock_guard lock(mutex);
      const auto it = by_path.find(request.target.substr(0, request.target.find('?')));
      if (it == by_path.end()) return ScriptedReply::answer(404, {{"Content-Type", "text/plain"}}, "Not found\n");
      return it->second;
    }
  };

  std::shared_ptr<Replies> replies_;
  ScriptedHttpServer server_;
};

}  // namespace tasks_core::test
