// libFuzzer target: a page message as the host receives it (the JSON text of {cmd, args}),
// through the bridge's platform-free path (take_call): parsing, the permission set's admission
// for the window "cat", the module operations the shell serves, and the application's command
// handler, with a recording shell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command.h"
#include "bundle/permissions.h"
#include "fake_shell.h"
#include "shell/bridge_call.h"
#include "shell/bridge_message.h"

namespace {

using nlohmann::json;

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

class Page : public velmo::shell::CallingPage {
 public:
  Page(std::string origin, velmo::shell::WindowHandle window)
      : origin_(std::move(origin)), window_(std::move(window)) {}
  std::string label() const override { return "cat"; }
  std::string origin() const override { return origin_; }
  velmo::shell::WindowHandle window() const override { return window_; }
  velmo::shell::Listeners& listeners() override { return listeners_; }
  velmo::shell::PhysicalSize inner_size() override { return {1920, 1032}; }
  bool visible() override { return true; }
  bool focused() override { return false; }

 private:
  std::string origin_;
  velmo::shell::WindowHandle window_;
  velmo::shell::Listeners listeners_;
};

const velmo::shell::CallRules rules{
    [](std::string_view call, std::string_view window_label, std::string_view webview_label,
       std::string_view origin) {
      return permissions().admit(call, window_label, webview_label, origin);
    },
    [](std::string_view call) { return velmo::is_module_call(call); }};

struct Outcome {
  std::vector<velmo::Result<json>> answers;
  std::vector<std::string> calls;  // what reached the shell
};

Outcome take(const std::string& text, const std::string& origin) {
  velmo::fake::FakeApp app;
  Page page(origin, app.add_window("cat"));
  Outcome out;
  velmo::shell::take_call(text, page, rules, app, velmo::dispatch_command,
                          [&](velmo::Result<json> reply) { out.answers.push_back(reply); });
  out.calls = app.log->calls;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Every message is answered exactly once; from a foreign origin it fails and runs nothing.
  const Outcome foreign = take(text, "https://example.org/index.html");
  check(foreign.answers.size() == 1 && !foreign.answers[0] && foreign.calls.empty());
  const Outcome local = take(text, "velmo://localhost/index.html?desktop=1");
  check(local.answers.size() == 1);

  auto parsed = velmo::shell::parse_bridge_message(text);
  if (!parsed) {
    check(!local.answers[0] && local.calls.empty());
    return 0;
  }
  if (parsed->call != "set_interactive") return 0;
  // Only a JSON boolean "on" switches anything.
  const json& args = parsed->args;
  const bool boolean = args.contains("on") && args["on"].is_boolean();
  check(bool(local.answers[0]) == boolean);
  check(local.calls.empty() != boolean);
  return 0;
}
