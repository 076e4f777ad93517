#pragma once
// One pet per user session.
#include <string>

#include "common/result.h"

namespace velmo::shell::gtk {

// Takes a lock named after `package_name` in the runtime folder and the name `bus_name` on the
// session bus, each where it can be made; both are held until the process ends. True when every
// one that could be made was taken, false when another process holds either; an error when
// neither could be made.
Result<bool> claim_session(const std::string& bus_name, const std::string& package_name);

}  // namespace velmo::shell::gtk
