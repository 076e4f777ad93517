#pragma once
#include <cstdint>
#include <limits>
#include <string>

#include "shell/shell.h"

namespace velmo {

inline constexpr int CURSOR_POLL_MS = 30;
inline constexpr uint32_t REFIT_EVERY_TICKS = 100;

// What the feed thread remembers between passes.
struct FeedState {
  uint32_t tick = 0;  // passes begun; wraps
  // The last position emitted (or attempted). NaN equals nothing, so the first pass sends.
  double last_x = std::numeric_limits<double>::quiet_NaN();
  double last_y = std::numeric_limits<double>::quiet_NaN();
};

// One pass without the sleep: refit every REFIT_EVERY_TICKS, ask cursor, window position and
// scale, and emit "cursor" in page pixels when the position changed.
void cursor_pass(shell::App& app, shell::Window& window, FeedState& state);

// The feed thread's body: a pass every CURSOR_POLL_MS, forever.
[[noreturn]] void cursor_feed(shell::App& app, shell::WindowHandle window);

// {"x":…,"y":…} with numbers that read back to the same doubles; non-finite values as null.
std::string cursor_payload(double x, double y);

}  // namespace velmo
