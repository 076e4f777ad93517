#pragma once
// The host bridge script (bridge.js, compiled in): injected by the shell into every page view at
// document start, top frame only. It defines `window.__velmoHost`:
//   invoke(command, args = {}) -> Promise   posts {cmd, args} to the script message handler
//                                           kBridgeHandler (with reply); resolves with the reply,
//                                           rejects with an Error carrying the host's error text
//   listen(event, handler) -> Promise       adds the handler, then invokes "plugin:event|listen"
//                                           with {event}; on refusal the handler is removed
//   __deliver(event, payload)               the host's way in: calls every handler of that event
//                                           (a throwing handler does not stop the others)
// The host answers a call with a JS value (e.g. built with jsc_value_new_from_json), not with
// JSON text, and delivers events by evaluating
//   window.__velmoHost && window.__velmoHost.__deliver(<name as JSON string>, <payload JSON>)
#include <string_view>

namespace velmo {

// The script message handler's name: the shell registers it, the script posts to it
// as window.webkit.messageHandlers.<name>.
inline constexpr char kBridgeHandler[] = "velmo";

extern const std::string_view kBridgeScript;

}  // namespace velmo
