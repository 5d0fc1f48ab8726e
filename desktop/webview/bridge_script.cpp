#include "bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "capability.hpp"

namespace quorvel {
namespace {

// Runs before the page's own scripts, so the functions it keeps are the engine's own; the page can
// neither replace the object nor its members. The placeholders are filled below.
constexpr std::string_view kTemplate = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[@CHANNEL@];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const text = String;
  const dispatch = window.dispatchEvent.bind(window);
  const DeliverEvent = window.CustomEvent;
  const errorText = (error) =>
    error !== null && typeof error === 'object' && typeof error.message === 'string' ? error.message : text(error);

  const call = (name, args) => {
    let json;
    try {
      json = stringify(args === undefined || args === null ? {} : args);
    } catch (error) {
      return Promise.reject(errorText(error));
    }
    if (typeof json !== 'string') return Promise.reject(`the arguments of ${text(name)} are not JSON`);
    return post([text(name), json]).then(
      (result) => parse(result),
      (error) => {
        throw errorText(error);
      },
    );
  };

  const bridge = Object.freeze({
    label: @LABEL@,
    invoke: (command, args) => call(command, args),
    listen: (event) => call(@LISTEN@, { event: text(event) }),
    unlisten: (id) => call(@UNLISTEN@, { id: Number(id) }).then(() => undefined),
    deliver: (event, payloadJsonText) => {
      let payload;
      try {
        payload = parse(payloadJsonText);
      } catch {
        return;
      }
      dispatch(new DeliverEvent(@DELIVER_EVENT@, { detail: { event, payload } }));
    },
    version: () => call(@VERSION@, {}),
  });
  Object.defineProperty(window, '__QUORVEL__', { value: bridge, writable: false, configurable: false, enumerable: false });
})();
)JS";

void fill(std::string& text, std::string_view placeholder, std::string_view value) {
  const std::string literal = nlohmann::json(std::string(value)).dump();
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + literal.size())) {
    text.replace(at, placeholder.size(), literal);
  }
}

}  // namespace

std::string bridge_script(std::string_view label) {
  std::string script(kTemplate);
  fill(script, "@CHANNEL@", kBridgeChannel);
  fill(script, "@LISTEN@", kListenCall);
  fill(script, "@UNLISTEN@", kUnlistenCall);
  fill(script, "@DELIVER_EVENT@", kDeliverEvent);
  fill(script, "@VERSION@", kVersionCall);
  fill(script, "@LABEL@", label);
  return script;
}

}  // namespace quorvel
