#include "bridge/bridge.hpp"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "bridge/bridge_script.hpp"
#include "bridge/event_delivery.hpp"
#include "bridge/event_order.hpp"
#include "bridge/memory_release.hpp"
#include "bridge/page_drafts.hpp"
#include "bridge/page_json.hpp"
#include "bridge/subscriptions.hpp"
#include "capability.hpp"
#include "commands/bridge_host.hpp"
#include "pages/app_pages.hpp"
#include "text/text.hpp"
#include "trace/call_trace.hpp"
#include "webview_log.hpp"

namespace quorvel {
namespace {

// Text the page can take: valid UTF-8, and never empty for an error (the engine must not read an
// empty message as no error).
std::string page_text(std::string text) {
  if (!tasks_core::is_valid_utf8(text)) text = tasks_core::lossy_utf8(text);
  return text;
}

void reply_error(WebKitScriptMessageReply* reply, std::string text) {
  text = page_text(std::move(text));
  if (text.empty()) text = "The call failed";
  webkit_script_message_reply_return_error_message(reply, text.c_str());
}

void reply_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  // From bytes with their length, an ASCII text becomes a one-byte string in one copy; from a C
  // string the engine would first widen all of it to two bytes a character.
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  if (text.size() >= kLargeTransferBytes) release_memory_soon();
}

// Whether the message is an array whose third member is the key.
bool carries_key(JSCValue* message, const std::string& key) {
  if (!jsc_value_is_array(message)) return false;
  JSCValue* part = jsc_value_object_get_property_at_index(message, 2);
  bool same = false;
  if (jsc_value_is_string(part)) {
    gchar* text = jsc_value_to_string(part);
    same = !key.empty() && key == text;
    g_free(text);
  }
  g_object_unref(part);
  return same;
}

// A fresh key: 128 random bits as hexadecimal digits.
std::string new_view_key() {
  std::string key;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(g_random_int()));
    key += part;
  }
  return key;
}

// The [name, arguments] pair the bridge script posts; none for any other message.
std::optional<std::pair<std::string, std::string>> read_message(JSCValue* message) {
  if (!jsc_value_is_array(message)) return std::nullopt;
  std::optional<std::string> parts[2];
  for (guint i = 0; i < 2; ++i) {
    JSCValue* part = jsc_value_object_get_property_at_index(message, i);
    if (jsc_value_is_string(part)) {
      gchar* text = jsc_value_to_string(part);
      parts[i] = text;
      g_free(text);
    }
    g_object_unref(part);
  }
  if (!parts[0] || !parts[1]) return std::nullopt;
  return std::make_pair(std::move(*parts[0]), std::move(*parts[1]));
}

}  // namespace

struct ViewLink {
  Bridge::Core* core = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* manager = nullptr;
  std::string label;
  std::string key;
  std::shared_ptr<PendingCalls> pending = std::make_shared<PendingCalls>();
  gulong message_handler = 0;
  gulong load_handler = 0;
  gulong destroy_handler = 0;

  ~ViewLink() {
    g_signal_handler_disconnect(manager, message_handler);
    g_signal_handler_disconnect(view, load_handler);
    g_signal_handler_disconnect(view, destroy_handler);
    g_object_unref(manager);
  }

  bool shows_app_page() const {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && is_app_uri(uri);
  }
};

struct Bridge::Core final : BridgeHost, std::enable_shared_from_this<Bridge::Core> {
  BridgeOptions options;
  Subscriptions subscriptions;
  PageDrafts drafts;
  // The windows whose page has read back kept drafts and not yet kept one again.
  std::set<std::string> reading_back;
  std::map<std::string, std::unique_ptr<ViewLink>> views;
  // Answers carry what changed, not the whole store (that is read through the app scheme), so each
  // goes whole as the reply's text.
  void answer(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json) {
    const std::optional<std::string> ascii = ascii_json(json);
    const std::string& text = ascii ? *ascii : json;
    reply_text(reply, context, text);
    trace_hop("answer sent");
  }

  // The posts of answers, counted in the order of the events (see EventOrder).
  PostToMain ordered_post() const {
    return [order = order, post = options.post](std::function<void()> task) {
      order->count_post();
      return post(std::move(task));
    };
  }

  void forget(const std::string& label) {
    subscriptions.clear(label);
    views.erase(label);
  }

  void take_call(ViewLink& link, JSCValue* message, WebKitScriptMessageReply* reply) {
    trace_hop("call taken");
    if (!link.shows_app_page()) {
      const char* uri = webkit_web_view_get_uri(link.view);
      tasks_core::log_warn(kWebviewLog, "refused a call from a page that is not the program's: {}", uri ? uri : "");
      reply_error(reply, "This page may not call the program");
      return;
    }
    if (!carries_key(message, link.key)) {
      tasks_core::log_warn(kWebviewLog, "refused a call from a frame of the page that is not its top frame");
      reply_error(reply, "This page may not call the program");
      return;
    }
    auto call = read_message(message);
    if (!call) {
      reply_error(reply, "A call must name a command and give its arguments as JSON text");
      return;
    }
    auto& [name, arguments] = *call;
    if (auto allowed = check_capability(name, link.label); !allowed.ok()) {
      reply_error(reply, tasks_core::core_error_message(allowed.error()));
      return;
    }
    JSCContext* context = jsc_value_get_context(message);

    // The reply handle and its script context stay on this thread; the route carries only an id.
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    std::shared_ptr<WebKitScriptMessageReply> held(reply, webkit_script_message_reply_unref);
    std::shared_ptr<JSCContext> held_context(context, g_object_unref);
    // The view and this core outlive the waiting call: both go with the view's table of calls.
    const std::uint64_t id = link.pending->add([this, held, held_context](const CommandReply& answer) {
      if (answer.ok) {
        this->answer(held.get(), held_context.get(), answer.body);
      } else {
        reply_error(held.get(), answer.body);
      }
    });
    CommandCall bridge_call{name, std::move(arguments), link.label,
                            answer_route(ordered_post(), link.pending, id, name),
                            std::shared_ptr<BridgeHost>(shared_from_this(), this)};
    options.commands(std::move(bridge_call));
  }

  // What the bridge rows answer from (BridgeHost), on the main thread.
  std::string version() const override { return options.version; }

  std::uint64_t listen(std::string_view window, std::string_view event) override {
    return subscriptions.listen(window, event);
  }

  void unlisten(std::string_view window, std::uint64_t id) override { subscriptions.unlisten(window, id); }

  tasks_core::Result<bool> keep_draft(std::string_view window, const std::string& name,
                                      const std::optional<std::string>& text) override {
    const std::string label(window);
    auto kept = drafts.keep(label, name, text);
    // A page loaded again keeps a text once a field has it back (its first keep after the read).
    if (kept.ok() && *kept && reading_back.erase(label) > 0) {
      tasks_core::log_info(kWebviewLog, "the page of the {} window keeps its drafts again", label);
    }
    return kept;
  }

  TextsByName read_drafts(std::string_view window) override {
    const std::string label(window);
    TextsByName kept = drafts.read(label);
    if (!kept.empty()) {
      tasks_core::log_info(kWebviewLog, "the page of the {} window reads back its kept drafts", label);
      reading_back.insert(label);
    }
    return kept;
  }

  void show_theme(std::string_view window, bool dark) override {
    if (options.theme) options.theme(std::string(window), dark);
  }

  Updater* updater() const override { return options.updater; }
  RestartPlan* restart_plan() const override { return options.restart; }

  std::shared_ptr<EventOrder> order = std::make_shared<EventOrder>();

  // On the main thread, as a batch's flush: each view receives, in one call, the events of the
  // oldest batch it is a recipient of.
  void flush() {
    trace_hop("flush");
    EventOrder::Batch batch = order->take_oldest();
    std::map<std::string, std::vector<PageEvent>> by_view;
    for (EventOrder::Event& each : batch.events) {
      // Made once for all recipients, and only when there is one.
      bool prepared = false;
      for (const std::string& label : subscriptions.recipients(each.event, each.target)) {
        const auto it = views.find(label);
        if (it == views.end() || !it->second->shows_app_page()) continue;
        if (!prepared) {
          if (std::optional<std::string> ascii = ascii_json(each.payload)) each.payload = std::move(*ascii);
          prepared = true;
          if (each.payload.size() >= kLargeTransferBytes) release_memory_soon();
        }
        by_view[label].push_back({&each.event, &each.payload});
      }
    }
    for (const auto& [label, page_events] : by_view) {
      const auto it = views.find(label);
      if (it != views.end()) deliver_events(it->second->view, page_events);
    }
    trace_hop("events sent");
  }
};

namespace {

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* link = static_cast<ViewLink*>(data);
  link->core->take_call(*link, message, reply);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new page has replaced the old one: its subscriptions went with it.
  auto* link = static_cast<ViewLink*>(data);
  if (call_trace_on()) trace_hop("page load", link->label + " " + std::to_string(static_cast<int>(event)));
  if (event == WEBKIT_LOAD_COMMITTED) link->core->subscriptions.clear(link->label);
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* link = static_cast<ViewLink*>(data);
  link->core->forget(std::string(link->label));
}

}  // namespace

Bridge::Bridge(BridgeOptions options) : core_(std::make_shared<Core>()) { core_->options = std::move(options); }

Bridge::~Bridge() { core_->views.clear(); }

std::string Bridge::attach(WebKitWebView* view, WebKitUserContentManager* manager, const std::string& label) {
  core_->forget(label);
  auto link = std::make_unique<ViewLink>();
  link->key = new_view_key();
  std::string key = link->key;
  link->core = core_.get();
  link->view = view;
  link->manager = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager));
  link->label = label;
  const std::string signal = "script-message-with-reply-received::" + std::string(kBridgeChannel);
  link->message_handler = g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), link.get());
  link->load_handler = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), link.get());
  link->destroy_handler = g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), link.get());
  core_->views.emplace(label, std::move(link));
  return key;
}

std::string Bridge::key_of(const std::string& label) const {
  const auto it = core_->views.find(label);
  return it == core_->views.end() ? std::string() : it->second->key;
}

void Bridge::emit(std::string event, std::string payload_json, std::optional<std::string> target) {
  if (!core_->order->hold({std::move(event), std::move(payload_json), std::move(target)})) return;
  std::weak_ptr<Core> weak = core_;
  const bool posted = core_->options.post([weak] {
    if (auto core = weak.lock()) core->flush();
  });
  if (!posted) tasks_core::log_info(kWebviewLog, "an event was dropped: the main thread has stopped");
}

}  // namespace quorvel
