#pragma once
// The host's events on their way to a page: which events the page listens to, what `emit`
// accepts, and the script that hands one event to the page's bridge. No platform code: the
// backend keeps a Listeners per page view and runs the script in it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velmo::shell {

// How many of the page's listen calls for each event are not yet undone by an unlisten call. A
// page hears an event only while that count is above zero.
class Listeners {
 public:
  // One more listener of `event`; gives the id that answers the page's listen call.
  uint64_t listen(std::string_view event);
  // One fewer; an event nobody listens to is left as it is.
  void unlisten(std::string_view event);
  bool hears(std::string_view event) const;
  // A fresh document starts with no listeners (it subscribes again when it loads).
  void clear() { counts_.clear(); }

 private:
  std::map<std::string, int, std::less<>> counts_;
};

// `emit`'s checks: the event's name is one a page may listen to and its payload is JSON. Gives
// the payload as compact JSON text, ready for delivery_script.
Result<std::string> event_payload(std::string_view event, std::string_view payload_json);

// The page script that hands one event to the bridge; the payload is JSON text from
// event_payload. A page without the bridge ignores it.
std::string delivery_script(std::string_view event, std::string_view payload);

}  // namespace velmo::shell
