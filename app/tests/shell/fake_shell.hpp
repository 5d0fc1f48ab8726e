// A shell for tests: records every call in order, answers as scripted, can fail any service, and runs posted main-thread work when the test asks.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shell/shell_port.hpp"

namespace quorvel::test {

// What the fake knows of a window.
struct FakeWindowFlags {
  // Set by show and cleared by hide.
  bool visible = false;
  // set_focus sets this on the one window it names and clears it on every other window; hide also
  // clears it.
  bool focused = false;
  // Only unminimize changes this flag after add_window sets it.
  bool minimized = false;
};

// Calls are recorded as "{name} {argument}" texts, for example "show main", "position quick-add
// 800,347", "event quick-add-open -> quick-add null", "tray.build main", "shortcut.register
// Super+Alt+N", "env XDG_DATA_HOME". A call fails when its name was given to fail().
class FakeShell final : public WindowService,
                        public PointerService,
                        public EventSink,
                        public ExitService,
                        public MainThread,
                        public ShortcutService,
                        public Notifier,
                        public TrayService,
                        public LaunchAtLogin,
                        public LinkOpener,
                        public WindowStateMemory,
                        public Environment,
                        public std::enable_shared_from_this<FakeShell> {
 public:
  using WindowFlags = FakeWindowFlags;

  // The main thread is the thread that makes the fake.
  static std::shared_ptr<FakeShell> make() { return std::shared_ptr<FakeShell>(new FakeShell()); }

  // Hands out the same object for every service, so all of them share one call record and one
  // lock. shared_from_this needs the fake to be owned by a shared_ptr, which make ensures because
  // the constructor is private.
  ShellPort port() {
    auto self = shared_from_this();
    return ShellPort{.windows = self,
                     .pointer = self,
                     .events = self,
                     .exit = self,
                     .main_thread = self,
                     .shortcut = self,
                     .notifier = self,
                     .tray = self,
                     .launch_at_login = self,
                     .links = self,
                     .window_state = self,
                     .environment = self};
  }

  // --- scripting ---
  // Every later call named `name` fails with `text` (queries that answer none then answer none).
  void fail(const std::string& name, const std::string& text = "scripted failure") {
    // The key is matched exactly against a call's name, such as "show" or "tray.build", and never
    // against its argument. show_toast also checks "toast TITLE".
    std::lock_guard lock(mutex_);
    failures_[name] = text;
  }
  // Removes a scripted failure, so later calls of that name behave normally again.
  void succeed(const std::string& name) {
    std::lock_guard lock(mutex_);
    failures_.erase(name);
  }
  // Replaces any window with the same label, resetting its flags to the ones given.
  void add_window(const std::string& label, WindowFlags flags = {}) {
    std::lock_guard lock(mutex_);
    windows_[label] = flags;
  }
  std::optional<WindowFlags> window(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
  }
  // A nullopt removes the variable, so variable() then answers none; this is distinct from setting
  // it to an empty string.
  void set_variable(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    if (value)
      variables_[name] = *value;
    else
      variables_.erase(name);
  }
  void set_executable(std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex_);
    executable_ = std::move(path);
  }
  // The answer pointer_position gives; nullopt means the fake reports no pointer position.
  void set_pointer(std::optional<ScreenPoint> point) {
    std::lock_guard lock(mutex_);
    pointer_ = point;
  }
  // The answer of monitor_at, whatever the point.
  void set_monitor_at_pointer(std::optional<Monitor> monitor) {
    std::lock_guard lock(mutex_);
    monitor_at_ = monitor;
  }
  void set_primary_monitor(std::optional<Monitor> monitor) {
    std::lock_guard lock(mutex_);
    primary_ = monitor;
  }
  void set_wayland_display(bool wayland) {
    std::lock_guard lock(mutex_);
    wayland_display_ = wayland;
  }
  // Whether a desktop shows the tray icon once built (true unless told).
  void set_tray_shown(bool shown) {
    std::lock_guard lock(mutex_);
    tray_shown_ = shown;
  }
  // Called (outside the fake's lock) with each recorded call, after recording it.
  void set_probe(std::function<void(const std::string&)> probe) {
    std::lock_guard lock(mutex_);
    probe_ = std::move(probe);
  }

  // --- what happened ---
  std::vector<std::string> calls() const {
    // Returns a copy taken under the lock, so callers can iterate over it without holding the
    // lock.
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The calls that change something: without the queries (exists, is-visible, is-focused,
  // pointer, monitor-at, primary-monitor, env, executable) and the posts.
  std::vector<std::string> actions() const {
    // A call's name is its text up to the first space. For example, "position quick-add 800,347"
    // has the name "position" and is kept, while "env HOME" is dropped.
    static const std::set<std::string> queries{"exists",          "is-visible", "is-focused", "pointer", "monitor-at",
                                               "primary-monitor", "env",        "executable", "post"};
    std::vector<std::string> out;
    for (const std::string& call : calls()) {
      if (!queries.count(call.substr(0, call.find(' ')))) out.push_back(call);
    }
    return out;
  }
  std::size_t count(std::string_view call) const {
    std::size_t n = 0;
    // Compares whole texts, so "show main" counts only calls with that exact argument.
    for (const std::string& c : calls()) n += c == call ? 1 : 0;
    return n;
  }
  // Only the record is emptied; toasts, failures, windows and posted tasks stay as they are.
  void clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  std::optional<int> exit_code() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
  }

  // Runs the posted tasks on the calling thread until none is left; answers how many ran.
  std::size_t run_posted() {
    // Each task is popped under the lock but run without it, so a task may post more work, which
    // this same loop then runs. The method returns only once the queue is empty.
    std::size_t ran = 0;
    while (true) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) return ran;
        task = std::move(posted_.front());
        posted_.pop_front();
      }
      task();
      ++ran;
    }
  }
  std::size_t posted_count() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
  }
  // The loop has ended: posts fail, queued tasks are dropped unrun.
  void close_main() {
    // Declared before the guard, so the dropped tasks are destroyed after the lock is released
    // rather than while it is held.
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(posted_);
  }

  // --- WindowService ---
  bool exists(std::string_view label) override {
    // Because it goes through query, fail("exists") makes this answer false without looking at the
    // windows.
    return query("exists", std::string(label), [this, label] { return windows_.count(std::string(label)) > 0; });
  }
  tasks_core::Status show(std::string_view label) override {
    return window_op("show", label, [](WindowFlags& w) { w.visible = true; });
  }
  tasks_core::Status hide(std::string_view label) override {
    // Hiding a window also takes its focus away.
    return window_op("hide", label, [](WindowFlags& w) { w.visible = false, w.focused = false; });
  }
  tasks_core::Status unminimize(std::string_view label) override {
    return window_op("unminimize", label, [](WindowFlags& w) { w.minimized = false; });
  }
  tasks_core::Status set_focus(std::string_view label) override {
    // The change ignores its argument because it must update every window: the named window gains
    // focus and all others lose it.
    return window_op("focus", label, [this, label](WindowFlags&) {
      for (auto& [name, w] : windows_) w.focused = name == label;
    });
  }
  tasks_core::Result<bool> is_visible(std::string_view label) override {
    return flag_query("is-visible", label, &WindowFlags::visible);
  }
  tasks_core::Result<bool> is_focused(std::string_view label) override {
    return flag_query("is-focused", label, &WindowFlags::focused);
  }
  tasks_core::Status set_position(std::string_view label, ScreenPoint point) override {
    // The recorded argument includes the coordinates, so the label is passed separately for the
    // lookup. For example, quick-add at 800,347 records "position quick-add 800,347" and looks up
    // "quick-add".
    return window_op(
        "position", std::string(label) + " " + std::to_string(point.x) + "," + std::to_string(point.y),
        [](WindowFlags&) {}, label);
  }
  tasks_core::Status center(std::string_view label) override {
    return window_op("center", label, [](WindowFlags&) {});
  }
  bool on_wayland_display() override {
    std::lock_guard lock(mutex_);
    return wayland_display_;
  }
  tasks_core::Status create_quick_add_window() override {
    // Unlike window_op, this needs no existing window. Unless "create" is failed, it adds or
    // resets the quick-add window with default flags: hidden, unfocused and not minimized.
    tasks_core::Status status;
    {
      std::lock_guard lock(mutex_);
      record("create", kQuickAddWindow);
      if (auto failure = failure_of("create")) {
        status = tasks_core::CoreError::internal(*failure);
      } else {
        windows_[std::string(kQuickAddWindow)] = WindowFlags{};
      }
    }
    // The probe runs only after the guard's scope has closed, so the probe can call back into the
    // fake.
    notify();
    return status;
  }

  // --- PointerService ---
  std::optional<ScreenPoint> pointer_position() override {
    // The argument is empty, so the call is recorded simply as "pointer".
    return query("pointer", "", [this] { return pointer_; });
  }
  std::optional<Monitor> monitor_at(ScreenPoint point) override {
    // The point is recorded, but the answer ignores it and returns the scripted monitor.
    return query("monitor-at", std::to_string(point.x) + "," + std::to_string(point.y), [this] { return monitor_at_; });
  }
  std::optional<Monitor> primary_monitor() override {
    return query("primary-monitor", "", [this] { return primary_; });
  }

  // --- EventSink ---
  tasks_core::Status emit_to(EventTarget target, const std::string& name,
                             const nlohmann::ordered_json& payload) override {
    // The payload is dumped compactly, giving texts such as "event quick-add-open -> quick-add
    // null".
    return simple("event", name + " -> " + std::string(event_target_name(target)) + " " + payload.dump());
  }

  // --- ExitService ---
  void request_exit(int code) override {
    {
      std::lock_guard lock(mutex_);
      // The code is stored even when fail("exit") is scripted. The resulting failure is discarded,
      // since request_exit returns nothing.
      exit_code_ = code;
    }
    (void)simple("exit", std::to_string(code));
  }

  // --- MainThread ---
  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  bool is_open() const override {
    std::lock_guard lock(mutex_);
    return !closed_;
  }
  tasks_core::Status post(std::function<void()> task) override {
    tasks_core::Status status;
    {
      std::lock_guard lock(mutex_);
      // The post is recorded before any check. The failure check comes first, so fail("post") wins
      // over a closed loop; in both cases the task is dropped.
      record("post", "");
      if (auto failure = failure_of("post"))
        status = tasks_core::CoreError::internal(*failure);
      else if (closed_)
        status = tasks_core::CoreError::internal("the main thread is no longer running");
      else
        posted_.push_back(std::move(task));
    }
    notify();
    return status;
  }

  // --- ShortcutService ---
  // fail("shortcut.offered") makes the session offer no global shortcuts; the question is not
  // recorded.
  bool offered() override {
    // Reads the failure table directly, so asking this question adds no call to the record.
    std::lock_guard lock(mutex_);
    return !failure_of("shortcut.offered");
  }
  tasks_core::Status register_shortcut(const Accelerator& accelerator) override {
    return simple("shortcut.register", accelerator.text);
  }
  tasks_core::Status unregister_all() override { return simple("shortcut.unregister-all", ""); }

  // --- Notifier ---
  tasks_core::Status register_identity(std::string_view app_name, const std::filesystem::path& icon) override {
    return simple("notifier.register", std::string(app_name) + " " + icon.string());
  }
  tasks_core::Status show_toast(const Toast& toast) override {
    {
      std::lock_guard lock(mutex_);
      // The toast is kept before anything can fail, so toasts() lists the failed ones too.
      toasts_.push_back(toast);
    }
    tasks_core::Status status = simple("toast", toast.title);
    // The lock is taken again only after simple returns, because simple takes the same mutex and
    // std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    // fail("toast TITLE") fails the toasts of that title only.
    if (auto failure = failure_of("toast " + toast.title); status.ok() && failure) {
      status = tasks_core::CoreError::internal(*failure);
    }
    return status;
  }
  // Every toast asked for, shown or failed, in order.
  std::vector<Toast> toasts() const {
    std::lock_guard lock(mutex_);
    return toasts_;
  }

  // --- TrayService ---
  tasks_core::Status build(const TrayModel& model) override {
    {
      std::lock_guard lock(mutex_);
      // The model is stored even when tray.build is scripted to fail.
      tray_ = model;
    }
    return simple("tray.build", model.id);
  }
  bool shown() override {
    std::lock_guard lock(mutex_);
    return tray_shown_;
  }
  std::optional<TrayModel> tray() const {
    std::lock_guard lock(mutex_);
    return tray_;
  }

  // --- LaunchAtLogin ---
  tasks_core::Result<bool> exists() override {
    // Unless autostart.exists is failed, this always answers false, whatever add or remove did
    // before.
    if (auto failed = simple("autostart.exists", ""); !failed.ok()) return std::move(failed).error();
    return false;
  }
  tasks_core::Status add() override { return simple("autostart.add", ""); }
  tasks_core::Status remove() override { return simple("autostart.remove", ""); }

  // --- LinkOpener ---
  tasks_core::Status open(std::string_view uri) override { return simple("link.open", std::string(uri)); }

  // --- WindowStateMemory ---
  tasks_core::Status restore(std::string_view label) override {
    return simple("window-state.restore", std::string(label));
  }
  tasks_core::Status save(std::string_view label) override { return simple("window-state.save", std::string(label)); }

  // --- Environment ---
  std::optional<std::filesystem::path> executable_path() override {
    return query("executable", "", [this] { return executable_; });
  }
  std::optional<std::string> variable(std::string_view name) override {
    return query("env", std::string(name), [this, name]() -> std::optional<std::string> {
      auto it = variables_.find(std::string(name));
      if (it == variables_.end()) return std::nullopt;
      return it->second;
    });
  }

 private:
  // The thread that makes the fake is captured here, which is why is_main_thread treats that
  // thread as the main one.
  FakeShell() : main_thread_(std::this_thread::get_id()) {}

  // Call with the lock held.
  void record(std::string_view name, std::string_view argument) {
    // A space and the argument are appended only when the argument is not empty, so queries like
    // "pointer" are recorded bare. Each call is also queued for the probe.
    std::string call(name);
    if (!argument.empty()) call += " " + std::string(argument);
    calls_.push_back(call);
    pending_probes_.push_back(std::move(call));
  }
  std::optional<std::string> failure_of(const std::string& name) const {
    auto it = failures_.find(name);
    if (it == failures_.end()) return std::nullopt;
    return it->second;
  }
  // Runs the probe for the calls recorded since the last time, outside the lock.
  void notify() {
    // The probe is copied and the pending calls are swapped out under the lock, then the probe
    // runs without it. Calls recorded by one thread may therefore reach the probe through another
    // thread's notify.
    std::function<void(const std::string&)> probe;
    std::vector<std::string> pending;
    {
      std::lock_guard lock(mutex_);
      probe = probe_;
      pending.swap(pending_probes_);
    }
    if (probe) {
      for (const std::string& call : pending) probe(call);
    }
  }
  tasks_core::Status simple(const std::string& name, const std::string& argument) {
    tasks_core::Status status;
    {
      std::lock_guard lock(mutex_);
      record(name, argument);
      if (auto failure = failure_of(name)) status = tasks_core::CoreError::internal(*failure);
    }
    notify();
    return status;
  }
  template <class F>
  auto query(const std::string& name, const std::string& argument, F answer) -> decltype(answer()) {
    // The result starts value-initialised, so a failed query answers false or nullopt. The answer
    // runs under the lock because it reads the fake's state.
    decltype(answer()) result{};
    {
      std::lock_guard lock(mutex_);
      record(name, argument);
      if (!failure_of(name)) result = answer();
    }
    notify();
    return result;
  }
  tasks_core::Result<bool> flag_query(const std::string& name, std::string_view label, bool WindowFlags::*flag) {
    // A scripted failure is checked before a missing window, so fail(name) wins even for a label
    // that was never added.
    tasks_core::Result<bool> result = false;
    {
      std::lock_guard lock(mutex_);
      record(name, label);
      auto it = windows_.find(std::string(label));
      if (auto failure = failure_of(name))
        result = tasks_core::CoreError::internal(*failure);
      else if (it == windows_.end())
        result = tasks_core::CoreError::internal("no window " + std::string(label));
      else
        result = it->second.*flag;
    }
    notify();
    return result;
  }
  template <class F>
  tasks_core::Status window_op(const std::string& name, std::string_view argument, F change,
                               std::optional<std::string_view> label = std::nullopt) {
    tasks_core::Status status;
    {
      std::lock_guard lock(mutex_);
      record(name, argument);
      // Without a separate label, the recorded argument is itself the window label.
      auto it = windows_.find(std::string(label.value_or(argument)));
      if (auto failure = failure_of(name))
        status = tasks_core::CoreError::internal(*failure);
      else if (it == windows_.end())
        status = tasks_core::CoreError::internal("no window " + std::string(argument));
      else
        change(it->second);
    }
    notify();
    return status;
  }

  // Declared mutable so that const readers such as calls() and window() can lock it.
  mutable std::mutex mutex_;
  std::thread::id main_thread_;
  std::vector<std::string> calls_;
  std::vector<Toast> toasts_;
  // Holds the calls recorded since the last notify; each notify empties it, and clear_calls leaves
  // it untouched.
  std::vector<std::string> pending_probes_;
  std::map<std::string, std::string> failures_;
  std::map<std::string, WindowFlags, std::less<>> windows_;
  std::map<std::string, std::string> variables_;
  std::optional<std::filesystem::path> executable_;
  std::optional<ScreenPoint> pointer_;
  std::optional<Monitor> monitor_at_;
  std::optional<Monitor> primary_;
  bool wayland_display_ = false;
  // Starts true, so shown() reports the tray icon as visible until set_tray_shown(false) is
  // called.
  bool tray_shown_ = true;
  std::optional<TrayModel> tray_;
  std::optional<int> exit_code_;
  std::function<void(const std::string&)> probe_;
  // Tasks run first in, first out; only close_main empties the queue without running the tasks.
  std::deque<std::function<void()>> posted_;
  // Only close_main sets this, and nothing in the fake clears it again.
  bool closed_ = false;
};

}  // namespace quorvel::test
