// The page script of the program (ui/src/bridge/page-script), built by `npm run build:page-script` in ui/.
// Generated: do not edit.
"use strict";
(function() {
	// src/bridge/page-script/answer-chunks.ts
	function createAnswerChunks({ parse, isArray, Answer }) {
		const answers = /* @__PURE__ */ new Map();
		const answerOf = (id) => {
			let answer = answers.get(id);
			if (!answer) {
				answer = {
					next: 0,
					count: 0,
					payload: void 0,
					list: void 0,
					broken: false,
					settle: void 0
				};
				answers.set(id, answer);
			}
			return answer;
		};
		const settleAnswer = (id, answer) => {
			if (!answer.settle || !answer.broken && (answer.next === 0 || answer.next !== answer.count)) return;
			answers.delete(id);
			answer.settle(answer);
		};
		const read = (answer, key, index, count, chunkText) => {
			if (index !== answer.next || count < 2 || index > 0 && count !== answer.count) return false;
			if (index === 0) {
				const payload = parse(chunkText);
				const list = payload !== null && typeof payload === "object" ? payload[key] : void 0;
				if (!isArray(list) || list.length !== 0) return false;
				answer.payload = payload;
				answer.list = list;
				answer.count = count;
			} else {
				const elements = parse(chunkText);
				const list = answer.list;
				if (!isArray(elements) || !list) return false;
				for (let i = 0; i < elements.length; i += 1) list[list.length] = elements[i];
			}
			answer.next += 1;
			return true;
		};
		const take = (id, key, index, count, chunkText) => {
			const answer = answerOf(id);
			if (answer.broken) return;
			let whole;
			try {
				whole = read(answer, key, index, count, chunkText);
			} catch {
				whole = false;
			}
			if (!whole) {
				answer.broken = true;
				answer.payload = void 0;
				answer.list = void 0;
			}
			settleAnswer(id, answer);
		};
		const wait = (name, id) => new Answer((resolve, reject) => {
			for (const [earlier, answer] of answers) if (earlier < id && !answer.settle) answers.delete(earlier);
			const answer = answerOf(id);
			answer.settle = (done) => done.broken ? reject(`The answer of ${name} did not arrive whole`) : resolve(done.payload);
			settleAnswer(id, answer);
		});
		return {
			take,
			wait
		};
	}
	// src/bridge/page-script/call.ts
	function createCall(captured, key, answers) {
		const { post, stringify, parse, Answer, text } = captured;
		const errorText = (error) => error !== null && typeof error === "object" && typeof error.message === "string" ? error.message : text(error);
		return (name, args) => {
			let json;
			try {
				json = stringify(args === void 0 || args === null ? {} : args);
			} catch (error) {
				return Answer.reject(errorText(error));
			}
			if (typeof json !== "string") return Answer.reject(`the arguments of ${text(name)} are not JSON`);
			return post([
				text(name),
				json,
				key
			]).then((result) => typeof result === "number" ? answers.wait(text(name), result) : parse(result), (error) => {
				throw errorText(error);
			});
		};
	}
	// src/bridge/shell.ts
	/** Name of the DOM event (on `window`) through which `deliver` hands an event to the page. */
	var DELIVER_EVENT = "quorvel-event";
	// src/bridge/page-script/deliver.ts
	/** An event with its payload as JSON text; text that is not JSON is dropped. */
	function createDeliver({ parse, dispatch, DeliverEvent }) {
		return (event, payloadJsonText) => {
			let payload;
			try {
				payload = parse(payloadJsonText);
			} catch {
				return;
			}
			dispatch(new DeliverEvent(DELIVER_EVENT, { detail: {
				event,
				payload
			} }));
		};
	}
	/** One chunk of a large event, as its text: the page parses it when its turn comes. */
	function createDeliverChunk({ text, dispatch, DeliverEvent }) {
		return (event, key, id, index, count, chunkText) => {
			const chunk = {
				key: text(key),
				id: Number(id),
				index: Number(index),
				count: Number(count),
				text: text(chunkText)
			};
			dispatch(new DeliverEvent(DELIVER_EVENT, { detail: {
				event: text(event),
				chunk
			} }));
		};
	}
	// src/bridge/page-script/download.ts
	function createDownload({ addListener, removeListener }, call, { calls, downloadEvent }) {
		const { listen, unlisten, updaterDownload } = calls;
		return (onEvent) => {
			const deliver = (event) => {
				const detail = event.detail;
				if (detail && detail.event === downloadEvent && typeof onEvent === "function") onEvent(detail.payload);
			};
			addListener(DELIVER_EVENT, deliver);
			const stop = (id) => {
				removeListener(DELIVER_EVENT, deliver);
				if (id !== void 0) call(unlisten, { id: Number(id) }).catch(() => void 0);
			};
			return call(listen, { event: downloadEvent }).then((id) => call(updaterDownload, {}).then(() => {
				stop(id);
			}, (error) => {
				stop(id);
				throw error;
			}), (error) => {
				stop();
				throw error;
			});
		};
	}
	// src/bridge/page-script/bridge.ts
	function createBridge(captured, settings) {
		const { text } = captured;
		const { calls } = settings;
		const answers = createAnswerChunks(captured);
		const call = createCall(captured, settings.key, answers);
		const updater = {
			check: () => call(calls.updaterCheck, {}),
			download: createDownload(captured, call, settings),
			install: () => call(calls.updaterInstall, {}).then(() => void 0)
		};
		const bridge = {
			label: settings.label,
			invoke: (command, args) => call(command, args),
			listen: (event) => call(calls.listen, { event: text(event) }),
			unlisten: (id) => call(calls.unlisten, { id: Number(id) }).then(() => void 0),
			deliver: createDeliver(captured),
			deliverChunk: createDeliverChunk(captured),
			deliverAnswerChunk: (id, key, index, count, chunkText) => answers.take(Number(id), text(key), Number(index), Number(count), text(chunkText)),
			version: () => call(calls.version, {}),
			updater: Object.freeze(updater),
			restart: () => call(calls.restart, {}).then(() => void 0)
		};
		return Object.freeze(bridge);
	}
	// src/bridge/page-script/captured.ts
	function capture(page, channel) {
		return {
			post: channel.postMessage.bind(channel),
			stringify: JSON.stringify,
			parse: JSON.parse,
			isArray: Array.isArray,
			Answer: Promise,
			text: String,
			dispatch: page.dispatchEvent.bind(page),
			addListener: page.addEventListener.bind(page),
			removeListener: page.removeEventListener.bind(page),
			DeliverEvent: page.CustomEvent
		};
	}
	// src/bridge/page-script/install.ts
	function installBridge(page, settings) {
		const handlers = page.webkit && page.webkit.messageHandlers;
		const channel = handlers && handlers[settings.channel];
		if (!channel) return;
		const bridge = createBridge(capture(page, channel), settings);
		Object.defineProperty(page, "__QUORVEL__", {
			value: bridge,
			writable: false,
			configurable: false,
			enumerable: false
		});
	}
	// src/bridge/page-script/main.ts
	installBridge(window, QUORVEL_PAGE_SCRIPT_SETTINGS);
})();
