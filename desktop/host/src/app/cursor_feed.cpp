#include "app/cursor_feed.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/fit.h"

namespace velmo {

namespace {

void append_number(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  // Shortest text that parses back to the same double.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;  // 32 bytes always suffice for a double
  out.append(buf, end);
}

}  // namespace

std::string cursor_payload(double x, double y) {
  std::string out = "{\"x\":";
  append_number(out, x);
  out += ",\"y\":";
  append_number(out, y);
  out += '}';
  return out;
}

void cursor_pass(shell::App& app, shell::Window& window, FeedState& state) {
  ++state.tick;
  if (state.tick % REFIT_EVERY_TICKS == 0) fit(window);

  // All three are asked even when an earlier one failed.
  auto cursor = app.cursor_position();
  auto origin = window.outer_position();
  auto scale = window.scale_factor();
  if (!cursor || !origin || !scale) return;

  double x = (cursor->x - static_cast<double>(origin->x)) / *scale;
  double y = (cursor->y - static_cast<double>(origin->y)) / *scale;
  if (x == state.last_x && y == state.last_y) return;

  (void)app.emit("cursor", cursor_payload(x, y));
  state.last_x = x;
  state.last_y = y;
}

void cursor_feed(shell::App& app, shell::WindowHandle window) {
  FeedState state;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(CURSOR_POLL_MS));
    cursor_pass(app, *window, state);
  }
}

}  // namespace velmo
