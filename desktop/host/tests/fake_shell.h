/*
 * Supplies test doubles for the shell interfaces. FakeApp owns one CallLog and shares it with each
 * FakeWindow made by add_window, so app and window calls land in one list in the order they
 * happen. Operation names placed in the log's failing set make those calls answer with errors.
 * FakeInvocation stands in for one bridge call and keeps every reply it is given. FakeBuilder
 * stores its hooks and, when run, calls the setup hook with its FakeApp and returns the first
 * failure.
 */
#pragma once
// A shell that records every call in order and answers from a script.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace velmo::fake {

using shell::PhysicalPosition;
using shell::PhysicalSize;

// The calls of one test, app and windows alike, in the order they came.
struct CallLog {
  std::vector<std::string> calls;
  std::set<std::string> failing;  // operation names that answer with an error

  // The call text is recorded first, so failed calls are logged too; the answer then depends on
  // op. With failing = {"set_position"}, set_position(3,4) is logged and returns "set_position
  // failed".
  Status status(const std::string& op, const std::string& call) {
    calls.push_back(call);
    if (failing.count(op)) return fail(op + " failed");
    return ok();
  }
  // This checks failing without logging, for callers that push their own call text.
  bool fails(const std::string& op) const { return failing.count(op) > 0; }
};

// Only the name and the work area are set, for example origin (0,0) with size 1920x1080.
inline shell::Monitor monitor_with_work_area(int32_t x, int32_t y, uint32_t w, uint32_t h) {
  shell::Monitor m;
  m.name = "fake";
  m.work_area = {{x, y}, {w, h}};
  return m;
}

class FakeWindow : public shell::Window {
 public:
  FakeWindow(std::string label, std::shared_ptr<CallLog> log)
      : label_(std::move(label)), log_(std::move(log)) {}

  // Script: "none" when unset; "primary_monitor"/"current_monitor" in failing for an error.
  std::optional<shell::Monitor> primary;
  std::optional<shell::Monitor> current;
  // This is the position outer_position reports; set_position changes it only when the call
  // succeeds.
  PhysicalPosition position;
  double scale = 1.0;

  std::string label() const override { return label_; }

  Result<std::optional<shell::Monitor>> primary_monitor() override {
    return query("primary_monitor", primary);
  }
  Result<std::optional<shell::Monitor>> current_monitor() override {
    return query("current_monitor", current);
  }
  Status set_position(PhysicalPosition p) override {
    auto s = log_->status("set_position", "set_position(" + std::to_string(p.x) + "," +
                                              std::to_string(p.y) + ")");
    // A failed move leaves the stored position unchanged.
    if (s) position = p;
    return s;
  }
  Status set_size(PhysicalSize s) override {
    return log_->status("set_size", "set_size(" + std::to_string(s.width) + "," +
                                        std::to_string(s.height) + ")");
  }
  Status set_click_through(bool on) override {
    return log_->status("set_click_through",
                        std::string("set_click_through(") + (on ? "on" : "off") + ")");
  }
  Status set_all_desktops(bool on) override {
    return log_->status("set_all_desktops",
                        std::string("set_all_desktops(") + (on ? "on" : "off") + ")");
  }
  Status show() override { return log_->status("show", "show"); }
  Status focus() override { return log_->status("focus", "focus"); }
  Result<PhysicalPosition> outer_position() override {
    log_->calls.push_back("outer_position");
    if (log_->fails("outer_position")) return fail("outer_position failed");
    return position;
  }
  Result<double> scale_factor() override {
    log_->calls.push_back("scale_factor");
    if (log_->fails("scale_factor")) return fail("scale_factor failed");
    return scale;
  }

 private:
  // Both monitor queries use this: it logs the op name, fails if that name is listed, and
  // otherwise returns the scripted answer, which may be none.
  Result<std::optional<shell::Monitor>> query(const std::string& op,
                                              const std::optional<shell::Monitor>& answer) {
    log_->calls.push_back(op);
    if (log_->fails(op)) return fail(op + " failed");
    return answer;
  }

  std::string label_;
  std::shared_ptr<CallLog> log_;
};

class FakeApp : public shell::App {
 public:
  // The log is created with the app and shared by every window it adds, so all calls interleave in
  // one list.
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  // std::less<> lets window() look labels up by string_view without building a string.
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows;
  // The icon is 32x32, with 4096 bytes all set to 7; setting it to none makes default_icon answer
  // none.
  std::optional<shell::Icon> icon = shell::Icon{32, 32, std::vector<uint8_t>(32 * 32 * 4, 7)};
  shell::CursorPosition cursor;
  std::string failing_item;  // the id of a menu item whose creation fails
  std::vector<shell::TrayIcon> trays;
  std::vector<std::pair<std::string, std::string>> emitted;  // event, payload
  std::vector<int> exits;

  // Adding the same label twice replaces the earlier window.
  std::shared_ptr<FakeWindow> add_window(const std::string& label = "cat") {
    auto w = std::make_shared<FakeWindow>(label, log);
    windows[label] = w;
    return w;
  }
  std::vector<std::string>& calls() { return log->calls; }

  // Each lookup is logged with its label, found or not; an unknown label yields nullptr.
  shell::WindowHandle window(std::string_view label) override {
    log->calls.push_back("window(" + std::string(label) + ")");
    auto it = windows.find(label);
    if (it == windows.end()) return nullptr;
    return it->second;
  }
  std::optional<shell::Icon> default_icon() override {
    log->calls.push_back("default_icon");
    return icon;
  }
  Status set_activation_policy(shell::ActivationPolicy p) override {
    return log->status("set_activation_policy",
                       p == shell::ActivationPolicy::accessory ? "set_activation_policy(accessory)"
                                                               : "set_activation_policy(regular)");
  }
  Result<shell::MenuItem> create_menu_item(const std::string& id, const std::string& label,
                                           bool enabled) override {
    log->calls.push_back("create_menu_item(" + id + ")");
    // Failure here is chosen by the item id, not by the failing set.
    if (id == failing_item) return fail("item " + id + " failed");
    return shell::MenuItem{id, label, enabled, false};
  }
  Result<shell::MenuItem> create_separator() override {
    log->calls.push_back("create_separator");
    if (log->fails("create_separator")) return fail("separator failed");
    // A separator is a default item with only its separator flag set.
    shell::MenuItem item;
    item.separator = true;
    return item;
  }
  Result<shell::Menu> create_menu(std::vector<shell::MenuItem> items) override {
    // The log records only the item count, as in create_menu(3).
    log->calls.push_back("create_menu(" + std::to_string(items.size()) + ")");
    if (log->fails("create_menu")) return fail("menu failed");
    return shell::Menu{std::move(items)};
  }
  Status create_tray_icon(shell::TrayIcon tray) override {
    auto s = log->status("create_tray_icon", "create_tray_icon(" + tray.id + ")");
    // Only a tray whose creation succeeded is kept.
    if (s) trays.push_back(std::move(tray));
    return s;
  }
  Status emit(const std::string& event, const std::string& payload) override {
    // The event is recorded before the status check, so emitted also holds events whose emit
    // failed.
    emitted.emplace_back(event, payload);
    return log->status("emit", "emit(" + event + "," + payload + ")");
  }
  // Exit cannot fail, and each status goes into exits as well as the log.
  void exit(int status) override {
    log->calls.push_back("exit(" + std::to_string(status) + ")");
    exits.push_back(status);
  }
  Result<shell::CursorPosition> cursor_position() override {
    log->calls.push_back("cursor_position");
    if (log->fails("cursor_position")) return fail("cursor_position failed");
    return cursor;
  }
  void check_storage() override { log->calls.push_back("check_storage"); }
};

class FakeInvocation : public shell::Invocation {
 public:
  FakeInvocation(std::string name, nlohmann::json args, shell::WindowHandle window)
      : name_(std::move(name)), args_(std::move(args)), window_(std::move(window)) {}

  std::vector<Result<nlohmann::json>> replies;

  const std::string& name() const override { return name_; }
  Result<shell::WindowHandle> window() override {
    // A fake constructed with a null window answers with this error instead of a handle.
    if (!window_) return fail("not a one-page-view window");
    return window_;
  }
  Result<nlohmann::json> arg(std::string_view key) override {
    auto it = args_.find(std::string(key));
    // Keys are looked up with find in the JSON args, and a missing key gives an error.
    if (it == args_.end()) return fail("command set_interactive missing required key " + std::string(key));
    return *it;
  }
  // Replies accumulate in order, so a test can check how many came as well as what they were.
  void respond(Result<nlohmann::json> reply) override { replies.push_back(std::move(reply)); }

 private:
  std::string name_;
  nlohmann::json args_;
  shell::WindowHandle window_;
};

// Runs the registered setup hook as the loop would, and hands back its failure.
class FakeBuilder : public shell::Builder {
 public:
  std::vector<std::string> calls;
  shell::CommandHandler command;
  shell::SetupHook setup_hook;
  shell::PageLoadHandler page_load;
  FakeApp* app = nullptr;           // when set, run calls the setup hook with it
  std::optional<Error> run_error;   // run's own failure

  void on_command(shell::CommandHandler h) override {
    calls.push_back("on_command");
    command = std::move(h);
  }
  void on_setup(shell::SetupHook h) override {
    calls.push_back("on_setup");
    setup_hook = std::move(h);
  }
  void on_page_load(shell::PageLoadHandler h) override {
    calls.push_back("on_page_load");
    page_load = std::move(h);
  }
  std::function<void(Context&)> took_context;  // sees the context that run was given
  Result<bool> claimed = true;                   // claim_session's answer

  Result<bool> claim_session(const Context&) override {
    calls.push_back("claim_session");
    return claimed;
  }

  Status run(Context&& context) override {
    // The context hook runs before the loop, so it sees the context even when run fails.
    if (took_context) took_context(context);
    return run_loop();
  }
  // What run does, callable without a context.
  Status run_loop() {
    // run is logged before any failure is returned.
    calls.push_back("run");
    // A scripted run error wins, and the setup hook is then never called.
    if (run_error) return *run_error;
    if (app && setup_hook) {
      // A failing setup hook's status is returned unchanged.
      if (auto s = setup_hook(*app); !s) return s;
    }
    return ok();
  }
};

}  // namespace velmo::fake
