/*
 * Turns one page call from WebKit's script message channel into an answer on that message's reply.
 * handle_bridge_message parses the message and asks the shell context to admit it for the page's
 * label and current URI. Module calls are then served here by serve_module; the rest go to the
 * application's command handler wrapped in a BridgeInvocation. Answers go through a shared
 * Responder, which answers at most once, and a Responder dropped unanswered rejects the page's
 * promise from its destructor.
 */
#include "shell/gtk/bridge_call.h"

#include "shell/bridge_message.h"
#include "shell/gtk/main_thread.h"

namespace velmo::shell::gtk {

using nlohmann::json;

// Takes its own references to the reply and the JavaScript context so both outlive the signal that
// delivered them; the context is needed later to build the reply value.
Responder::Responder(WebKitScriptMessageReply* reply, JSCContext* js)
    : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}

Responder::~Responder() {
  // A call nobody answered must not leave the page's promise pending forever.
  if (reply_)
    webkit_script_message_reply_return_error_message(reply_.get(), "the call was not answered");
}

// Answers after the first are dropped, and resetting reply_ at the end keeps the destructor quiet.
// A value goes back as JSON text parsed again in the page's context; an error goes back as its
// message.
void Responder::answer(Result<json> reply) {
  if (!reply_) return;
  if (reply) {
    const std::string text = reply.value().dump();
    Owned<JSCValue> value{jsc_value_new_from_json(js_.get(), text.c_str())};
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  } else {
    webkit_script_message_reply_return_error_message(reply_.get(), reply.error().message.c_str());
  }
  reply_.reset();
}

namespace {

json position_json(PhysicalPosition p) { return {{"x", p.x}, {"y", p.y}}; }

json monitor_json(const std::optional<Monitor>& m) {
  if (!m) return nullptr;
  return {{"name", m->name},
          {"position", position_json(m->position)},
          {"size", {{"width", m->size.width}, {"height", m->size.height}}},
          {"scaleFactor", m->scale_factor},
          {"workArea",
           {{"position", position_json(m->work_area.position)},
            {"size", {{"width", m->work_area.size.width}, {"height", m->work_area.size.height}}}}}};
}

// Passes an error through unchanged and maps a value through f into JSON; for example, a scale
// factor of 2.0 becomes the JSON number 2.0.
template <class T, class F>
Result<json> map(Result<T> r, F f) {
  if (!r) return r.error();
  return json(f(r.value()));
}

// Fails when args.event is absent, is not a string, or is not a valid event name; the message
// names the call.
Result<std::string> event_arg(const json& args, const std::string& call) {
  auto it = args.find("event");
  if (it == args.end() || !it->is_string()) return fail(call + ": missing the text argument event");
  std::string event = it->get<std::string>();
  if (!is_event_name(event)) return fail(call + ": invalid event name " + event);
  return event;
}

// Module operations the shell serves itself; every one is read-only or about the page's own
// subscriptions.
Result<json> serve_module(PageView& page, const std::string& call, const json& args) {
  Window& window = *page.handle;
  if (call == "plugin:event|listen") {
    auto event = event_arg(args, call);
    if (!event) return event.error();
    // One counter is shared by every page, so each listen gets a new id within a run; unlisten
    // undoes the per-event count, not the id.
    static uint64_t next_id = 1;
    ++page.listening[event.value()];
    return json(next_id++);
  }
  if (call == "plugin:event|unlisten") {
    auto event = event_arg(args, call);
    if (!event) return event.error();
    auto it = page.listening.find(event.value());
    // Each unlisten removes one listen and drops the entry at zero; an unlisten for an event never
    // listened to still succeeds with null.
    if (it != page.listening.end() && --it->second <= 0) page.listening.erase(it);
    return json(nullptr);
  }
  if (call == "plugin:window|scale_factor")
    return map(window.scale_factor(), [](double s) { return json(s); });
  if (call == "plugin:window|outer_position" || call == "plugin:window|inner_position")
    return map(window.outer_position(), position_json);
  // Inner and outer sizes are the same here. GTK's logical size is scaled to physical pixels, so
  // 400x300 at scale 2 reports 800x600.
  if (call == "plugin:window|outer_size" || call == "plugin:window|inner_size") {
    int w = 0, h = 0;
    gtk_window_get_size(page.window, &w, &h);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(page.window));
    return json{{"width", w * scale}, {"height", h * scale}};
  }
  if (call == "plugin:window|is_visible")
    return json(bool(gtk_widget_get_visible(GTK_WIDGET(page.window))));
  if (call == "plugin:window|is_focused") return json(bool(gtk_window_is_active(page.window)));
  if (call == "plugin:window|primary_monitor") return map(window.primary_monitor(), monitor_json);
  if (call == "plugin:window|current_monitor") return map(window.current_monitor(), monitor_json);
  return fail(call + " is not available in this shell");
}

class BridgeInvocation : public Invocation {
 public:
  BridgeInvocation(std::string name, json args, WindowHandle window,
                   std::shared_ptr<Responder> responder)
      : name_(std::move(name)), args_(std::move(args)), window_(std::move(window)),
        responder_(std::move(responder)) {}

  const std::string& name() const override { return name_; }

  Result<WindowHandle> window() override {
    if (!window_) return fail(name_ + ": the calling page view has no window of its own");
    return window_;
  }

  Result<json> arg(std::string_view key) override {
    auto it = args_.find(key);
    if (it == args_.end())
      return fail("command " + name_ + " missing required key " + std::string(key));
    return *it;
  }

  // May be called from any thread; the copied shared pointer keeps the responder alive until the
  // main thread answers.
  void respond(Result<json> reply) override {
    run_on_main([responder = responder_, reply = std::move(reply)]() mutable {
      responder->answer(std::move(reply));
    });
  }

 private:
  std::string name_;
  json args_;
  WindowHandle window_;
  std::shared_ptr<Responder> responder_;
};

}  // namespace

void handle_bridge_message(GtkShell& shell, PageView& page, JSCValue* message,
                           std::shared_ptr<Responder> responder) {
  // When the conversion yields null, parse_bridge_message gets empty text instead.
  g_autofree char* text = jsc_value_to_json(message, 0);
  Result<BridgeMessage> parsed = parse_bridge_message(text ? text : "");
  if (!parsed) {
    responder->answer(parsed.error());
    return;
  }
  const std::string& call = parsed->call;
  json args = parsed->args;

  const char* uri = webkit_web_view_get_uri(page.view);
  const ShellContext& shell_ctx = shell.context();
  // The page's label serves as both window and webview label, and a view without a URI is checked
  // with an empty origin.
  Status admitted = shell_ctx.admit(call, page.config.label, page.config.label, uri ? uri : "");
  if (!admitted) {
    responder->answer(admitted.error());
    return;
  }
  if (shell_ctx.is_module_call(call)) {
    responder->answer(serve_module(page, call, args));
    return;
  }
  // The invocation lives only for the handler call, so a later answer must come through respond,
  // whose copied responder keeps the reply alive. No handler, or a false return, answers "not
  // found".
  BridgeInvocation invocation(call, std::move(args), page.handle, responder);
  const auto& handler = shell.command_handler();
  if (!handler || !handler(shell, invocation))
    responder->answer(fail("command " + call + " not found"));
}

}  // namespace velmo::shell::gtk
