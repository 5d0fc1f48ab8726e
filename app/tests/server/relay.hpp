// Forwarding of one request a test proxy received to the real test server, and its answer back.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "dav/http_transport.hpp"
#include "scripted_http_server.hpp"
#include "text/text.hpp"

namespace quorvel::test {

// Headers that belong to one connection, not to the request or answer carried on it.
inline bool is_hop_header(const std::string& name) {
  for (const char* hop : {"Host", "Content-Length", "Connection", "Keep-Alive", "Transfer-Encoding", "Expect"}) {
    if (tasks_core::ascii_iequals(name, hop)) return true;
  }
  return false;
}

// Sends `request` (its method, headers and body; authentication included) to `url` and answers what
// the server said; a request that got no answer comes back as 502 with the transport's message.
inline tasks_core::test::ScriptedReply relay_request(tasks_core::HttpTransport& transport, const std::string& url,
                                                     const tasks_core::test::ServedRequest& request) {
  using tasks_core::test::ScriptedReply;
  tasks_core::HttpRequest forward;
  forward.method = request.method;
  forward.url = url;
  for (const auto& [name, value] : request.headers) {
    // The transport asks for compression itself and decodes the answer.
    if (is_hop_header(name) || tasks_core::ascii_iequals(name, "Accept-Encoding")) continue;
    forward.headers.add(name, value);
  }
  if (!request.body.empty() || request.method == "PUT") forward.body = request.body;
  auto answer = transport.perform(forward, [](std::uint16_t, const tasks_core::HttpHeaders&) { return true; });
  if (auto* failure = std::get_if<tasks_core::TransportFailure>(&answer)) {
    return ScriptedReply::answer(502, {}, failure->message);
  }
  auto& upstream = std::get<tasks_core::HttpAnswer>(answer);
  ScriptedReply reply = ScriptedReply::answer(upstream.status);
  for (const auto& [name, value] : upstream.headers.fields()) {
    // The transport has already decoded a compressed body.
    if (is_hop_header(name) || tasks_core::ascii_iequals(name, "Content-Encoding")) continue;
    reply.headers.emplace_back(name, value);
  }
  reply.body = std::move(upstream.body);
  return reply;
}

}  // namespace quorvel::test
