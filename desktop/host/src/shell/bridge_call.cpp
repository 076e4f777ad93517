/*
 * Carries one bridge message from a page to its answer. take_call parses the message and asks the
 * call rules to admit it. It then either serves a module operation through serve_module or wraps
 * the call in a BridgeInvocation for the application's command handler. Parse errors, refusals,
 * module results and unknown commands are answered here; a handled command answers through its
 * invocation's respond.
 */
#include "shell/bridge_call.h"

#include <cstdint>
#include <optional>

#include "shell/bridge_message.h"

namespace velmo::shell {

namespace {

using nlohmann::json;

// A physical position as {"x", "y"}, for example {"x": 10, "y": 20}.
json position_json(PhysicalPosition p) { return {{"x", p.x}, {"y", p.y}}; }

json monitor_json(const std::optional<Monitor>& m) {
  // An absent monitor becomes JSON null rather than an error.
  if (!m) return nullptr;
  return {{"name", m->name},
          {"position", position_json(m->position)},
          {"size", {{"width", m->size.width}, {"height", m->size.height}}},
          {"scaleFactor", m->scale_factor},
          {"workArea",
           {{"position", position_json(m->work_area.position)},
            {"size", {{"width", m->work_area.size.width}, {"height", m->work_area.size.height}}}}}};
}

template <class T, class F>
Result<json> map(Result<T> r, F f) {
  // Passes an error through unchanged; otherwise f's result is converted to JSON.
  if (!r) return r.error();
  return json(f(r.value()));
}

Result<std::string> event_arg(const json& args, const std::string& call) {
  auto it = args.find("event");
  if (it == args.end() || !it->is_string()) return fail(call + ": missing the text argument event");
  std::string event = it->get<std::string>();
  // The argument must be present, be a string and be accepted by is_event_name; each failure
  // message names the call.
  if (!is_event_name(event)) return fail(call + ": invalid event name " + event);
  return event;
}

Error no_window(const std::string& call) {
  return fail(call + ": the calling page view has no window of its own");
}

// Module operations the shell serves itself; every one is read-only or about the page's own
// subscriptions.
Result<json> serve_module(CallingPage& page, const std::string& call, const json& args) {
  // Listen and unlisten need only the page's own listeners, so they are served before the window
  // is looked up.
  if (call == "plugin:event|listen") {
    auto event = event_arg(args, call);
    if (!event) return event.error();
    return json(page.listeners().listen(event.value()));
  }
  if (call == "plugin:event|unlisten") {
    auto event = event_arg(args, call);
    if (!event) return event.error();
    page.listeners().unlisten(event.value());
    return json(nullptr);
  }
  const WindowHandle window = page.window();
  if (call == "plugin:window|scale_factor") {
    // Queries that read the window fail with no_window when the page view has none. The size,
    // visibility and focus queries ask the page itself, so they always answer.
    if (!window) return no_window(call);
    return map(window->scale_factor(), [](double s) { return json(s); });
  }
  if (call == "plugin:window|outer_position" || call == "plugin:window|inner_position") {
    if (!window) return no_window(call);
    return map(window->outer_position(), position_json);
  }
  if (call == "plugin:window|outer_size" || call == "plugin:window|inner_size") {
    const PhysicalSize size = page.inner_size();
    return json{{"width", size.width}, {"height", size.height}};
  }
  if (call == "plugin:window|is_visible") return json(page.visible());
  if (call == "plugin:window|is_focused") return json(page.focused());
  if (call == "plugin:window|primary_monitor") {
    if (!window) return no_window(call);
    return map(window->primary_monitor(), monitor_json);
  }
  if (call == "plugin:window|current_monitor") {
    if (!window) return no_window(call);
    return map(window->current_monitor(), monitor_json);
  }
  return fail(call + " is not available in this shell");
}

class BridgeInvocation : public Invocation {
 public:
  BridgeInvocation(std::string name, json args, WindowHandle window, Answer answer)
      : name_(std::move(name)), args_(std::move(args)), window_(std::move(window)),
        answer_(std::move(answer)) {}

  const std::string& name() const override { return name_; }

  Result<WindowHandle> window() override {
    if (!window_) return no_window(name_);
    return window_;
  }

  // A missing key is an error naming both the command and the key. A present key's value is
  // returned as JSON of any type.
  Result<json> arg(std::string_view key) override {
    auto it = args_.find(key);
    if (it == args_.end())
      return fail("command " + name_ + " missing required key " + std::string(key));
    return *it;
  }

  void respond(Result<json> reply) override { answer_(std::move(reply)); }

 private:
  std::string name_;
  json args_;
  WindowHandle window_;
  Answer answer_;
};

}  // namespace

void take_call(std::string_view message_json, CallingPage& page, const CallRules& rules,
               App& app, const CommandHandler& on_command, const Answer& answer) {
  Result<BridgeMessage> parsed = parse_bridge_message(message_json);
  if (!parsed) {
    answer(parsed.error());
    return;
  }
  const std::string& call = parsed->call;
  const std::string label = page.label();
  // The page's label stands for both the window label and the page-view label, because each window
  // holds one page view.
  Status admitted = rules.admit(call, label, label, page.origin());
  if (!admitted) {
    answer(admitted.error());
    return;
  }
  if (rules.is_module_call(call)) {
    answer(serve_module(page, call, parsed->args));
    return;
  }
  // The invocation keeps its own copy of answer and lives only until take_call returns.
  BridgeInvocation invocation(call, std::move(parsed.value().args), page.window(), answer);
  // If there is no handler, or the handler returns false, the command counts as unknown and is
  // answered with "not found".
  if (!on_command || !on_command(app, invocation)) answer(fail("command " + call + " not found"));
}

}  // namespace velmo::shell
