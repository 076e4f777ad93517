#include "app/fit.h"

namespace velmo {

namespace {

std::optional<shell::Monitor> monitor_of(Result<std::optional<shell::Monitor>> answer) {
  if (!answer) return std::nullopt;
  return *answer;
}

}  // namespace

void fit(shell::Window& window) {
  auto monitor = monitor_of(window.primary_monitor());
  if (!monitor) monitor = monitor_of(window.current_monitor());
  if (!monitor) return;
  // Both are tried: a refused move must not keep the size from being set.
  (void)window.set_position(monitor->work_area.position);
  (void)window.set_size(monitor->work_area.size);
}

}  // namespace velmo
