#pragma once
// A page's call over the bridge, from its message to its answer: admitted by the permission set,
// then served by the shell (a module operation) or sent to the application's command handler. No
// platform code: the backend describes the calling page view and how to answer.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/page_events.h"
#include "shell/shell.h"

namespace velmo::shell {

// The page view a call comes from, as the backend sees it.
class CallingPage {
 public:
  virtual ~CallingPage() = default;
  // Its own label, which is also its window's: each window holds one page view.
  virtual std::string label() const = 0;
  // The address of the page it shows.
  virtual std::string origin() const = 0;
  // Its window, or null when it has none of its own.
  virtual WindowHandle window() const = 0;
  virtual Listeners& listeners() = 0;
  // What the window module's queries read beyond the window seam.
  virtual PhysicalSize inner_size() = 0;
  virtual bool visible() = 0;
  virtual bool focused() = 0;
};

// The permission set's two answers.
struct CallRules {
  // ok() when the page may make this call; else the refusal, naming the call.
  std::function<Status(std::string_view call, std::string_view window_label,
                       std::string_view webview_label, std::string_view origin)>
      admit;
  std::function<bool(std::string_view call)> is_module_call;
};

// Fulfils the page's pending call with a JSON value or rejects it with the error's text. May be
// called from any thread; the backend takes it to where the page is answered.
using Answer = std::function<void(Result<nlohmann::json> reply)>;

// Takes one bridge message (its JSON text) from `page`. A message that is no call, a refused
// call, a module operation and a command nobody knows are answered here; a known command is
// answered by the command handler through its Invocation.
void take_call(std::string_view message_json, CallingPage& page, const CallRules& rules,
               App& app, const CommandHandler& on_command, const Answer& answer);

}  // namespace velmo::shell
