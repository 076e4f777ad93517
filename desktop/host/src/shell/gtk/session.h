#pragma once
// One pet per user session.
#include <string>

#include "common/result.h"

namespace velmo::shell::gtk {

// Takes the name `bus_name` on the session bus or, with no session bus, a lock named after
// `package_name` in the runtime folder; either is held until the process ends. True when taken,
// false when another process holds it.
Result<bool> claim_session(const std::string& bus_name, const std::string& package_name);

}  // namespace velmo::shell::gtk
