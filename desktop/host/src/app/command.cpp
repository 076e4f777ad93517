#include "app/command.h"

namespace velmo {

bool dispatch_command(shell::App& app, shell::Invocation& call) {
  if (call.name() != "set_interactive") return false;
  auto window = call.window();
  if (!window || !*window) {
    call.respond(window ? fail("the calling page view has no window") : window.error());
    return true;
  }
  auto on = call.arg("on");
  if (!on) {
    call.respond(on.error());
    return true;
  }
  // Only a JSON boolean counts: the text "false" must not switch anything.
  if (!on->is_boolean()) {
    call.respond(fail("invalid argument \"on\" of command \"set_interactive\": "
                      "expected a boolean, got " + std::string(on->type_name())));
    return true;
  }
  set_interactive(**window, on->get<bool>());
  // The page closed its look editor: the edits made there are what is being stored now.
  if (!on->get<bool>()) app.check_storage();
  call.respond(nlohmann::json(nullptr));
  return true;
}

void set_interactive(shell::Window& window, bool on) {
  (void)window.set_click_through(!on);
  if (on) (void)window.focus();
}

void on_page_loaded(shell::Window& window) { set_interactive(window, false); }

}  // namespace velmo
