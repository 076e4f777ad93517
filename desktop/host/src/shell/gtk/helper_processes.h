#pragma once
// WebKit's helper processes (the web and network processes), which are children of the host.
#include <chrono>
#include <functional>

namespace velmo::shell::gtk {

// Runs `then` on the main loop once every child process of the host has ended. WebKit ends its
// helpers by itself once their views and context are gone, but needs the loop running for it;
// any still there after `grace` is killed.
void after_child_processes_end(std::chrono::milliseconds grace, std::function<void()> then);

}  // namespace velmo::shell::gtk
