// A second, independent CalDAV client for the server tests: plain HTTP requests through libcurl
// with its own authentication, straight to the test server.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

#include "test_servers.hpp"

namespace quorvel::test {

// Result of one OtherClient request; status stays 0 when no response arrived, and error then holds
// libcurl's message.
struct OtherReply {
  long status = 0;
  std::string body;
  std::string etag;  // the last ETag header, if any
  std::string error;
};

class OtherClient {
 public:
  explicit OtherClient(tasks_core::test::TestServer server) : server_(std::move(server)) {}

  // `path` is a path on the server ("/dav.php/calendars/tester/x/"), sent as it is.
  OtherReply send(const std::string& method, const std::string& path, const std::string& body = "",
                  std::vector<std::string> headers = {}) const {
    OtherReply reply;
    // Each call gets its own easy handle and frees it before returning, so no connection or
    // authentication state carries over between requests.
    CURL* curl = curl_easy_init();
    if (!curl) {
      reply.error = "curl_easy_init failed";
      return reply;
    }
    std::string header_text;
    const std::string url = root() + path;
    // An empty "Expect:" header stops libcurl from sending Expect: 100-continue with bodies;
    // headers is a copy, so the caller's vector is untouched.
    headers.push_back("Expect:");
    curl_slist* list = nullptr;
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &header_text);
    // A PUT with an empty body still sets the fields so a zero-length body is sent;
    // CURLOPT_CUSTOMREQUEST keeps the method from turning into POST.
    if (!body.empty() || method == "PUT") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    // Any auth value other than "digest" falls back to Basic.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, server_.auth == "digest" ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, server_.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, server_.password.c_str());
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) reply.error = curl_easy_strerror(code);
    // Read even after a failure, so status can be a real code while error is also set.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    // header_text collects the headers of every response in the transfer, such as a 401 challenge
    // before the final answer, so the last ETag belongs to the final response.
    reply.etag = last_header(header_text, "etag");
    return reply;
  }

  OtherReply get(const std::string& path) const { return send("GET", path); }
  OtherReply put(const std::string& path, const std::string& ics) const {
    return send("PUT", path, ics, {"Content-Type: text/calendar; charset=utf-8"});
  }
  OtherReply remove(const std::string& path) const { return send("DELETE", path); }

  // Makes a task calendar (VTODO only) at `path`.
  OtherReply make_calendar(const std::string& path, const std::string& name) const {
    return send("MKCALENDAR", path,
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<c:mkcalendar xmlns:d=\"DAV:\" "
                "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop><d:displayname>" +
                    name +
                    "</d:displayname><c:supported-calendar-component-set><c:comp name=\"VTODO\"/>"
                    "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>",
                {"Content-Type: application/xml; charset=utf-8"});
  }

  std::string root() const {
    std::string root = server_.root_url;
    if (!root.empty() && root.back() == '/') root.pop_back();
    return root;
  }

 private:
  // Returning size * count tells libcurl every byte was taken; any other count would abort the
  // transfer.
  static size_t append(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
  }

  // Names are compared case-insensitively, and later matches overwrite earlier ones. Leading
  // spaces are stripped from the value, trailing ones are not, and quotes around an ETag are kept.
  static std::string last_header(const std::string& text, const std::string& lower_name) {
    std::string found;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(pos, end - pos);
      const auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == lower_name) {
          std::string value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          found = value;
        }
      }
      // Steps past the CRLF; on a final line without one, pos passes text.size() and the loop
      // ends.
      pos = end + 2;
    }
    return found;
  }

  tasks_core::test::TestServer server_;
};

}  // namespace quorvel::test
