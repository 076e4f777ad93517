#pragma once
// The page's calls over the bridge: admitted by the permission set, then served by the shell
// (module operations) or by the application's command handler.
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/owned.h"

namespace velmo::shell::gtk {

// Answers one pending page call exactly once, on the main thread.
class Responder {
 public:
  Responder(WebKitScriptMessageReply* reply, JSCContext* js);
  ~Responder();
  void answer(Result<nlohmann::json> reply);
  bool answered() const { return reply_ == nullptr; }

 private:
  Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;  // none once answered
  Owned<JSCContext> js_;
};

void handle_bridge_message(GtkShell& shell, PageView& page, JSCValue* message,
                           std::shared_ptr<Responder> responder);

}  // namespace velmo::shell::gtk
