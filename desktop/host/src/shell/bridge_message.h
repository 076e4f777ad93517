#pragma once
// A page's bridge message, {cmd, args}, read from its JSON text. No platform code: the backend
// unpacks what the web view hands it with this, and the fuzzer feeds it any bytes.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace velmo::shell {

struct BridgeMessage {
  std::string call;
  nlohmann::json args;  // always an object; {} when the page sent none
};

Result<BridgeMessage> parse_bridge_message(std::string_view json_text);

}  // namespace velmo::shell
