// The page script of the program (ui/src/bridge/page-script), built by `npm run build:page-script` in ui/.
// Generated: do not edit.
"use strict";
(function() {
	// src/bridge/page-script/call.ts
	function createCall(captured, key) {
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
			]).then((result) => parse(result), (error) => {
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
		const call = createCall(captured, settings.key);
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
			version: () => call(calls.version, {}),
			updater: Object.freeze(updater),
			restart: () => call(calls.restart, {}).then(() => void 0),
			drafts: Object.freeze({
				keep: (name, draft) => call(calls.draftKeep, {
					name: text(name),
					text: draft === null ? null : text(draft)
				}).then(() => void 0),
				read: () => call(calls.draftRead, {})
			}),
			theme: (resolved) => call(calls.theme, { dark: resolved === "dark" }).then(() => void 0)
		};
		return Object.freeze(bridge);
	}
	// src/bridge/page-script/captured.ts
	function capture(page, channel) {
		return {
			post: channel.postMessage.bind(channel),
			stringify: JSON.stringify,
			parse: JSON.parse,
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
