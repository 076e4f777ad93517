#pragma once
#include <functional>

#include "shell/shell.h"

namespace velmo {

// Starts a thread that nobody joins; the error is the system's description.
using Spawn = std::function<Status(std::function<void()> body)>;
Status spawn_detached(std::function<void()> body);

// The setup hook: accessory app, the "cat" window fitted, click-through, on every desktop and
// shown, then the status-bar menu and icon, then the cursor feed.
Status setup(shell::App& app, const Spawn& spawn = spawn_detached);

}  // namespace velmo
