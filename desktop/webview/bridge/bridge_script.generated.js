// The page script of the program (ui/src/bridge/page-script), built by `npm run build:page-script` in ui/.
// Generated: do not edit.
"use strict";
(function() {
	// src/bridge/command-bindings.generated.ts
	/** The calls over `call`: each sends exactly the argument keys its command reads. */
	function createCommandBindings(call) {
		return {
			getSnapshot: () => call("get_snapshot", {}),
			getStatus: () => call("get_status", {}),
			connect: (args) => call("connect", { args }),
			signOut: () => call("sign_out", {}),
			syncNow: () => call("sync_now", {}),
			createTask: (listId, task) => call("create_task", {
				listId,
				task
			}),
			updateTask: (id, patch) => call("update_task", {
				id,
				patch
			}),
			updateTasks: (updates) => call("update_tasks", { updates }),
			moveTask: (id, listId) => call("move_task", {
				id,
				listId
			}),
			deleteTasks: (ids) => call("delete_tasks", { ids }),
			undoDelete: (token) => call("undo_delete", { token }),
			resolveConflict: (id, resolution) => call("resolve_conflict", {
				id,
				resolution
			}),
			taskHistory: (id) => call("task_history", { id }),
			getEvents: (from, to) => call("get_events", {
				from,
				to
			}),
			createList: (name, color) => call("create_list", {
				name,
				...color === void 0 ? {} : { color }
			}),
			updateList: (id, name, color) => call("update_list", {
				id,
				...name === void 0 ? {} : { name },
				...color === void 0 ? {} : { color }
			}),
			deleteList: (id) => call("delete_list", { id }),
			getSettings: () => call("get_settings", {}),
			updateSettings: (patch) => call("update_settings", { patch }),
			prepareForUpdate: () => call("prepare_for_update", {}),
			updatesSupported: () => call("updates_supported", {}),
			suspendShortcut: (suspend) => call("suspend_shortcut", { suspend }),
			openLink: (url) => call("open_link", { url }),
			reminderAction: (uid, action, minutes) => call("reminder_action", {
				uid,
				action,
				...minutes === void 0 ? {} : { minutes }
			}),
			testNotification: () => call("test_notification", {}),
			hideQuickAdd: () => call("hide_quick_add", {}),
			quitApp: () => call("quit_app", {}),
			windowReady: () => call("window_ready", {}),
			appVersion: () => call("app:version", {}),
			eventListen: (event) => call("event:listen", { event }),
			eventUnlisten: (id) => call("event:unlisten", { id }),
			updaterCheck: () => call("updater:check", {}),
			updaterDownload: () => call("updater:download", {}),
			updaterInstall: () => call("updater:install", {}),
			processRestart: () => call("process:restart", {}),
			draftKeep: (name, text) => call("draft:keep", {
				name,
				...text === void 0 ? {} : { text }
			}),
			draftRead: () => call("draft:read", {}),
			windowTheme: (dark) => call("window:theme", { dark })
		};
	}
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
	function createDownload({ addListener, removeListener }, commands, { downloadEvent }) {
		return (onEvent) => {
			const deliver = (event) => {
				const detail = event.detail;
				if (detail && detail.event === downloadEvent && typeof onEvent === "function") onEvent(detail.payload);
			};
			addListener(DELIVER_EVENT, deliver);
			const stop = (id) => {
				removeListener(DELIVER_EVENT, deliver);
				if (id !== void 0) commands.eventUnlisten(Number(id)).catch(() => void 0);
			};
			return commands.eventListen(downloadEvent).then((id) => commands.updaterDownload().then(() => {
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
		const call = createCall(captured, settings.key);
		const commands = createCommandBindings((command, args) => call(command, args));
		const updater = {
			check: () => commands.updaterCheck(),
			download: createDownload(captured, commands, settings),
			install: () => commands.updaterInstall().then(() => void 0)
		};
		const bridge = {
			label: settings.label,
			invoke: (command, args) => call(command, args),
			listen: (event) => commands.eventListen(text(event)),
			unlisten: (id) => commands.eventUnlisten(Number(id)).then(() => void 0),
			deliver: createDeliver(captured),
			version: () => commands.appVersion(),
			updater: Object.freeze(updater),
			restart: () => commands.processRestart().then(() => void 0),
			drafts: Object.freeze({
				keep: (name, draft) => commands.draftKeep(text(name), draft === null ? null : text(draft)).then(() => void 0),
				read: () => commands.draftRead()
			}),
			theme: (resolved) => commands.windowTheme(resolved === "dark").then(() => void 0)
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
