#include "bridge/bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "capability.hpp"
#include "update/update_calls.hpp"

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
  // Sent with every call: the channel is open to every frame of the page, and only this script, in
  // the top frame, knows the key. It is kept here, out of reach of the page's scripts.
  const callKey = @KEY@;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isArray = Array.isArray;
  const Answer = Promise;
  const text = String;
  const dispatch = window.dispatchEvent.bind(window);
  const addListener = window.addEventListener.bind(window);
  const removeListener = window.removeEventListener.bind(window);
  const DeliverEvent = window.CustomEvent;
  const errorText = (error) =>
    error !== null && typeof error === 'object' && typeof error.message === 'string' ? error.message : text(error);

  // A large answer comes in chunks (deliverAnswerChunk), each parsed as it comes, ahead of its
  // call's reply, which is then the number of that delivery instead of the answer's JSON text. The
  // call settles once it holds both; a chunk out of turn breaks its answer and rejects the call.
  const answers = new Map();
  const answerOf = (id) => {
    let answer = answers.get(id);
    if (!answer) {
      answer = { next: 0, count: 0, payload: undefined, list: undefined, broken: false, settle: undefined };
      answers.set(id, answer);
    }
    return answer;
  };
  const settleAnswer = (id, answer) => {
    if (!answer.settle || (!answer.broken && (answer.next === 0 || answer.next !== answer.count))) return;
    answers.delete(id);
    answer.settle(answer);
  };
  const takeAnswerChunk = (id, key, index, count, chunkText) => {
    const answer = answerOf(id);
    if (answer.broken) return;
    try {
      if (index !== answer.next || count < 2 || (index > 0 && count !== answer.count)) throw index;
      if (index === 0) {
        const payload = parse(chunkText);
        const list = payload !== null && typeof payload === 'object' ? payload[key] : undefined;
        if (!isArray(list) || list.length !== 0) throw index;
        answer.payload = payload;
        answer.list = list;
        answer.count = count;
      } else {
        const elements = parse(chunkText);
        if (!isArray(elements)) throw index;
        const list = answer.list;
        for (let i = 0; i < elements.length; i += 1) list[list.length] = elements[i];
      }
      answer.next += 1;
    } catch {
      answer.broken = true;
      answer.payload = undefined;
      answer.list = undefined;
    }
    settleAnswer(id, answer);
  };
  const chunkedAnswer = (name, id) =>
    new Answer((resolve, reject) => {
      // Chunks of an earlier delivery whose reply never came (its page had gone) are dropped.
      for (const [earlier, answer] of answers) if (earlier < id && !answer.settle) answers.delete(earlier);
      const answer = answerOf(id);
      answer.settle = (done) => (done.broken ? reject(`The answer of ${name} did not arrive whole`) : resolve(done.payload));
      settleAnswer(id, answer);
    });

  const call = (name, args) => {
    let json;
    try {
      json = stringify(args === undefined || args === null ? {} : args);
    } catch (error) {
      return Promise.reject(errorText(error));
    }
    if (typeof json !== 'string') return Promise.reject(`the arguments of ${text(name)} are not JSON`);
    return post([text(name), json, callKey]).then(
      (result) => (typeof result === 'number' ? chunkedAnswer(text(name), result) : parse(result)),
      (error) => {
        throw errorText(error);
      },
    );
  };

  // The download's progress reaches this window as the event below while the call runs; the
  // subscription ends once the call is answered.
  const download = (onEvent) => {
    const deliver = (event) => {
      const detail = event.detail;
      if (detail && detail.event === @DOWNLOAD_EVENT@ && typeof onEvent === 'function') onEvent(detail.payload);
    };
    addListener(@DELIVER_EVENT@, deliver);
    const stop = (id) => {
      removeListener(@DELIVER_EVENT@, deliver);
      if (id !== undefined) call(@UNLISTEN@, { id: Number(id) }).catch(() => undefined);
    };
    return call(@LISTEN@, { event: @DOWNLOAD_EVENT@ }).then(
      (id) =>
        call(@DOWNLOAD@, {}).then(
          () => {
            stop(id);
          },
          (error) => {
            stop(id);
            throw error;
          },
        ),
      (error) => {
        stop();
        throw error;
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
    // One chunk of a large event, as its text: the page parses it when its turn comes.
    deliverChunk: (event, key, id, index, count, chunkText) => {
      const chunk = { key: text(key), id: Number(id), index: Number(index), count: Number(count), text: text(chunkText) };
      dispatch(new DeliverEvent(@DELIVER_EVENT@, { detail: { event: text(event), chunk } }));
    },
    // One chunk of a large answer, from the shell only.
    deliverAnswerChunk: (id, key, index, count, chunkText) =>
      takeAnswerChunk(Number(id), text(key), Number(index), Number(count), text(chunkText)),
    version: () => call(@VERSION@, {}),
    updater: Object.freeze({
      check: () => call(@CHECK@, {}),
      download,
      install: () => call(@INSTALL@, {}).then(() => undefined),
    }),
    restart: () => call(@RESTART@, {}).then(() => undefined),
  });
  Object.defineProperty(window, '__QUORVEL__', { value: bridge, writable: false, configurable: false, enumerable: false });
})();
)JS";

void fill(std::string& text, std::string_view placeholder, std::string_view value) {
  const std::string literal = nlohmann::json(std::string(value)).dump();
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + literal.size())) {
    text.replace(at, placeholder.size(), literal);
  }
}

}  // namespace

std::string bridge_script(std::string_view label, std::string_view key) {
  std::string script(kTemplate);
  fill(script, "@CHANNEL@", kBridgeChannel);
  fill(script, "@LISTEN@", kListenCall);
  fill(script, "@UNLISTEN@", kUnlistenCall);
  fill(script, "@DELIVER_EVENT@", kDeliverEvent);
  fill(script, "@VERSION@", kVersionCall);
  fill(script, "@CHECK@", kUpdaterCheckCall);
  fill(script, "@DOWNLOAD@", kUpdaterDownloadCall);
  fill(script, "@DOWNLOAD_EVENT@", kUpdaterDownloadEvent);
  fill(script, "@INSTALL@", kUpdaterInstallCall);
  fill(script, "@RESTART@", kRestartCall);
  fill(script, "@LABEL@", label);
  fill(script, "@KEY@", key);
  return script;
}

}  // namespace quorvel
