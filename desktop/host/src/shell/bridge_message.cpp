/*
 * Reads a bridge message from JSON text, rejecting anything that is not an object with a string
 * "cmd".
 */
#include "shell/bridge_message.h"

namespace velmo::shell {

Result<BridgeMessage> parse_bridge_message(std::string_view json_text) {
  using nlohmann::json;
  json parsed = json::parse(json_text, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string())
    return fail("a bridge message needs {cmd, args}");
  // A missing "args" becomes {}, and any other keys are ignored.
  BridgeMessage message{parsed["cmd"].get<std::string>(), parsed.value("args", json::object())};
  if (!message.args.is_object()) return fail(message.call + ": the arguments must be an object");
  return message;
}

}  // namespace velmo::shell
