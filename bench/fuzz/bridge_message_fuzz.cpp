// libFuzzer target: a page message as the host receives it (the JSON text of {cmd, args}),
// through the steps that need no GTK: parsing, the permission set's admission for the window
// "cat" on our own origin, and the application's command handler with a recording shell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/command.h"
#include "bundle/permissions.h"
#include "fake_shell.h"
#include "shell/bridge_message.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

const velmo::PermissionSet& permissions() {
  static const velmo::PermissionSet set = [] {
    auto made = velmo::make_permission_set();
    check(bool(made));
    return made.value();
  }();
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using nlohmann::json;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = velmo::shell::parse_bridge_message(text);
  if (!parsed) return 0;
  const std::string& call = parsed->call;
  const json& args = parsed->args;

  // The same call from a foreign origin is always refused.
  check(!permissions().admit(call, "cat", "cat", "https://example.org/index.html"));
  if (!permissions().admit(call, "cat", "cat", "velmo://localhost/index.html?desktop=1")) return 0;
  if (velmo::is_module_call(call)) return 0;  // served by the shell itself

  velmo::fake::FakeApp app;
  auto window = app.add_window("cat");
  velmo::fake::FakeInvocation invocation(call, args, window);
  const bool known = velmo::dispatch_command(app, invocation);
  check(known == (call == "set_interactive"));
  if (!known) return 0;
  check(invocation.replies.size() == 1);
  // Only a JSON boolean "on" switches anything.
  const bool boolean = args.contains("on") && args["on"].is_boolean();
  check(bool(invocation.replies[0]) == boolean);
  check(app.log->calls.empty() != boolean);
  return 0;
}
