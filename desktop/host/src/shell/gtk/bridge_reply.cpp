/*
 * Hands one page call from WebKit to take_call and carries its answer back. GtkCallingPage shows
 * take_call the PageView's label, its current URI as origin, its window and listeners, and its GTK
 * size, visibility and focus. The Answer posts each reply to the main thread, whatever thread a
 * command answers from, and there the shared Responder answers once. A Responder left unanswered
 * rejects the call when destroyed.
 */
#include "shell/gtk/bridge_reply.h"

#include <algorithm>

#include "shell/bridge_call.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/main_thread.h"

namespace velmo::shell::gtk {

using nlohmann::json;

Responder::Responder(WebKitScriptMessageReply* reply, JSCContext* js)
    : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}

Responder::~Responder() {
  // A call nobody answered must not leave the page's promise pending forever.
  if (reply_)
    webkit_script_message_reply_return_error_message(reply_.get(), "the call was not answered");
}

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

class GtkCallingPage : public CallingPage {
 public:
  explicit GtkCallingPage(PageView& page) : page_(page) {}

  std::string label() const override { return page_.config.label; }
  std::string origin() const override {
    const char* uri = webkit_web_view_get_uri(page_.view);
    return uri ? uri : "";
  }
  WindowHandle window() const override { return page_.handle; }
  Listeners& listeners() override { return page_.listeners; }
  // The logical GTK size is multiplied by the scale factor, and negatives are clamped to 0 before
  // the unsigned cast: 400x300 at scale 2 gives 800x600.
  PhysicalSize inner_size() override {
    int w = 0, h = 0;
    gtk_window_get_size(page_.window, &w, &h);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(page_.window));
    return {uint32_t(std::max(0, w * scale)), uint32_t(std::max(0, h * scale))};
  }
  bool visible() override { return gtk_widget_get_visible(GTK_WIDGET(page_.window)); }
  bool focused() override { return gtk_window_is_active(page_.window); }

 private:
  // Holds only a reference, so it is usable only while the PageView exists.
  PageView& page_;
};

}  // namespace

void handle_bridge_message(GtkShell& shell, PageView& page, JSCValue* message,
                           std::shared_ptr<Responder> responder) {
  g_autofree char* text = jsc_value_to_json(message, 0);
  GtkCallingPage caller(page);
  // A command may answer later and from another thread: the answer goes to the main thread.
  const Answer answer = [responder = std::move(responder)](Result<json> reply) {
    run_on_main([responder, reply = std::move(reply)]() mutable {
      responder->answer(std::move(reply));
    });
  };
  // When the message's JSON conversion yields null, take_call receives empty text.
  take_call(text ? text : "", caller, shell.context().calls, shell, shell.command_handler(),
            answer);
}

}  // namespace velmo::shell::gtk
