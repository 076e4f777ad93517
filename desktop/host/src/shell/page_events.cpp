/*
 * Listeners counts subscriptions per event name, event_payload checks emit's input and
 * re-serialises its JSON, and delivery_script wraps both into one call on the page's bridge.
 */
#include "shell/page_events.h"

#include <nlohmann/json.hpp>

#include "shell/shell.h"

namespace velmo::shell {

uint64_t Listeners::listen(std::string_view event) {
  // Ids are unique in the process, whichever page view asks.
  static uint64_t next_id = 1;
  auto it = counts_.find(event);
  if (it == counts_.end()) it = counts_.emplace(std::string(event), 0).first;
  ++it->second;
  return next_id++;
}

void Listeners::unlisten(std::string_view event) {
  auto it = counts_.find(event);
  // Erasing at zero leaves no dead entries; unlisten of an unknown event does nothing, so counts
  // never go negative.
  if (it != counts_.end() && --it->second <= 0) counts_.erase(it);
}

bool Listeners::hears(std::string_view event) const {
  auto it = counts_.find(event);
  return it != counts_.end() && it->second > 0;
}

Result<std::string> event_payload(std::string_view event, std::string_view payload_json) {
  if (!is_event_name(event)) return fail("invalid event name: " + std::string(event));
  try {
    // Parsing then dumping turns e.g. { "a" : 1 } into {"a":1}, one compact expression to splice
    // into the script.
    return nlohmann::json::parse(payload_json).dump();
  } catch (const nlohmann::json::exception& e) {
    return fail("event " + std::string(event) + ": the payload is not JSON: " + e.what());
  }
}

std::string delivery_script(std::string_view event, std::string_view payload) {
  return "window.__velmoHost && window.__velmoHost.__deliver(" +
         nlohmann::json(std::string(event)).dump() + ", " + std::string(payload) + ")";
}

}  // namespace velmo::shell
