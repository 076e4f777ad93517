#pragma once
// The page's calls as WebKit hands them over: each is answered through its script message reply,
// once, on the main thread. What a call may do and where it goes is shell/bridge_call.h's.
#include <webkit2/webkit2.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/gtk/owned.h"

namespace velmo::shell::gtk {

class GtkShell;
struct PageView;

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
